#!/usr/bin/env bash
# Sets up, builds the release tree build/ and runs the main job (the host stand-in) from the folder
# the script was called from, so that hostsim takes relative file arguments (--strategy FILE,
# --task FILE) from where the user typed them; hostsim then runs in its own bin folder, as the
# programs expect. The job count comes from scripts/jobs.sh (KD_JOBS overrides it).
# KD_HOSTSIM=<program> runs that hostsim instead (another build's, such as
# build-asan/runtime/bin/hostsim) and sets up and builds nothing.
set -euo pipefail
hostsim=${KD_HOSTSIM:-}
if [[ -z $hostsim ]]; then
  root=$(cd "$(dirname "$0")/.." && pwd)
  (
    cd "$root"
    source scripts/jobs.sh
    bash scripts/install-deps.sh
    kd_jobs
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKD_BUILD_TESTS=OFF -DKD_BUILD_BENCH=OFF
    cmake --build build -j "$kd_jobs_count"
  )
  hostsim=$root/build/runtime/bin/hostsim
fi
exec "$hostsim" "$@"
