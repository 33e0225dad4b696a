#!/usr/bin/env bash
# Installs what is missing, builds Tonvista and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$(nproc)" --target tonvista
exec "$root/build/bin/tonvista"
