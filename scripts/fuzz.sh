#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for FUZZ_SECONDS (default 30)
# from its seed inputs. A crash, leak or sanitizer report fails the run. The build's job count comes
# from scripts/jobs.sh (KD_JOBS overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
kd_jobs
seconds=${FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKD_FUZZ=ON \
  -DKD_BUILD_TESTS=OFF -DKD_BUILD_BENCH=OFF
cmake --build build-fuzz --target kd_fuzz_all -j "$kd_jobs_count"
shopt -s nullglob
for fuzzer in build-fuzz/fuzz/*; do
  [ -x "$fuzzer" ] && [ -f "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  seeds=()
  if [ -f "build-fuzz/fuzz/$name.corpus" ]; then seeds=("$(cat "build-fuzz/fuzz/$name.corpus")"); fi
  echo "fuzz: $name for ${seconds}s"
  # The fuzzer's progress lines go to a log; only a failure prints it (its last lines hold the report).
  if ! "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$work" "${seeds[@]}" \
      > "$work.log" 2>&1; then
    tail -n 80 "$work.log"
    echo "fuzz: $name FAILED" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$work.log" || true
  rm -rf "$work" "$work.log"
done
