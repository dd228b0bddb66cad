#!/usr/bin/env bash
# Sets up, builds the release tree build/ and runs the main job (the host stand-in) from
# build/runtime/bin, as the programs expect.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKD_BUILD_TESTS=OFF -DKD_BUILD_BENCH=OFF
cmake --build build
cd build/runtime/bin
exec ./hostsim "$@"
