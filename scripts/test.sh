#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/, runs the
# fuzzers for a bounded time, then every test; last, the strategy engine's tests and the task
# road's crash test once more in an optimised build (build-release-tests/). Exit status is non-zero
# on any failure. The job count of the build and of ctest comes from scripts/jobs.sh (KD_JOBS
# overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/install-deps.sh
kd_jobs
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKD_SANITIZE=ON -DKD_BUILD_BENCH=ON
cmake --build build-asan -j "$kd_jobs_count"
bash scripts/fuzz.sh
ctest --test-dir build-asan --output-on-failure -j "$kd_jobs_count"
# Inlining in an optimised build can pick another body of a function than the sanitizer build,
# which inlines nothing: the engine's tests run there too, and so does the task road's crash test,
# whose timing differs there.
cmake -S . -B build-release-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DKD_BUILD_BENCH=OFF
cmake --build build-release-tests -j "$kd_jobs_count" --target strategon312_tests strategon36_tests taskroad_crash_tests
ctest --test-dir build-release-tests -R '^(Strategon|TaskRoadCrash\.)' --output-on-failure -j "$kd_jobs_count"
# Data races, found by ThreadSanitizer in a build of its own (build-tsan/).
bash scripts/tsan.sh
