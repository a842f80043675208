#!/usr/bin/env bash
# Installs what is missing, builds Ruvo and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVO_TESTS=OFF -DRUVO_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target ruvo
exec build/bin/ruvo "$@"
