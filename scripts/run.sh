#!/usr/bin/env bash
# Sets up, builds the release tree build/ and runs the main job (the host stand-in) from
# build/runtime/bin, as the programs expect. The job count comes from scripts/jobs.sh (KD_JOBS
# overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/install-deps.sh
kd_jobs
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKD_BUILD_TESTS=OFF -DKD_BUILD_BENCH=OFF
cmake --build build -j "$kd_jobs_count"
cd build/runtime/bin
exec ./hostsim "$@"
