#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests headless:
# the normal build, then the engine and database tests under the sanitizers.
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
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" -L 'engine|db'
