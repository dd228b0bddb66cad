#!/usr/bin/env bash
# The ThreadSanitizer stage of scripts/test.sh. Builds in build-tsan/ the C++ libraries, hostsim,
# the gateways and the test programs that run threads; the strategy engines stay out, as the
# interpreter they embed is not instrumented. Runs each of those programs whole, then hostsim's task
# road and its restart, and fails on a failed test or any report that scripts/tsan.supp does not
# keep out. The job count of the build and of the runs comes from scripts/jobs.sh (KD_JOBS
# overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
kd_jobs

tests=(net_tests persist_tests jobcore_tests jobdesk_tests tickhub_server_tests tradegate_tests orderrelay_tests
       hosttrade_tests hostservices_tests samplequotefeed_tests samplequotes_tests brokercounter_tests
       feedwell_tests quoter_tests)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKD_SANITIZE_THREAD=ON -DKD_BUILD_BENCH=OFF \
  -DKD_SKIP_DIRS=libs/model2/src/strategon
cmake --build build-tsan -j "$kd_jobs_count" --target hostsim tradegate orderrelay "${tests[@]}"

reports=$PWD/build-tsan/tsan-reports
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp halt_on_error=0 second_deadlock_stack=1"
export KD_SOURCE_DIR=$PWD

# run <name> <program> [arguments...]: runs it in the runtime bin folder, as CTest does; its output
# goes to <name>.out, its reports to <name>.<pid>, its exit status to <name>.status.
run() {
  local name=$1
  shift
  local status=0
  (cd build-tsan/runtime/bin && TSAN_OPTIONS="$TSAN_OPTIONS log_path=$reports/$name" "$@") \
    > "$reports/$name.out" 2>&1 || status=$?
  echo "$status" > "$reports/$name.status"
}

for name in "${tests[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$kd_jobs_count" ]; do wait -n || true; done
  run "$name" ../../tests/"$name" &
done
wait
# The task road writes the runtime tree's stores: alone, after the test programs.
run hostsim_task ./hostsim --task
run hostsim_task_restore ./hostsim --task --restore

failed=0
for file in "$reports"/*.status; do
  name=$(basename "$file" .status)
  status=$(cat "$file")
  if [ "$status" != 0 ]; then
    failed=1
    echo "tsan: $name failed (exit status $status); its output is in $reports/$name.out"
    tail -n 20 "$reports/$name.out"
  fi
done
for report in "$reports"/*.[0-9]*; do
  [ -e "$report" ] || continue
  failed=1
  echo "tsan: report $report"
  cat "$report"
done
if [ "$failed" = 0 ]; then echo "tsan: ${#tests[@]} test programs and the task road ran without a report"; fi
exit "$failed"
