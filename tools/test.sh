#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests headless:
# the normal build, then the engine, database and recording tests under the
# sanitizers, LeakSanitizer on. Each build folder has a PulseAudio server of
# its own for the tests that play (ctest's fixture, tools/test-pulse.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"
jobs=$(nproc)
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S "$root" -B "$root/build" -G Ninja -DTONVISTA_WERROR=$werror
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs" --label-exclude bench
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DTONVISTA_SANITIZE=ON -DTONVISTA_WERROR=$werror
cmake --build "$root/build-asan" -j"$jobs" --target sanitized_tests
# The sanitizer options, LeakSanitizer's among them, come with each test.
ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" -L 'engine|db|recording'
