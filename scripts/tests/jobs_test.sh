#!/usr/bin/env bash
# The job count of scripts/jobs.sh: the smaller of the processors and the available memory at
# 1.5 GB a job, at least one; KD_JOBS overrides it and must be a positive whole number.
set -uo pipefail
source "$(dirname "$0")/../jobs.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# processors, available kB, expected count, why
cases=(
  "16 16777216 10 16 GB hold ten jobs of 1.5 GB, fewer than the processors"
  "4 67108864 4 plenty of memory: one job a processor"
  "16 3145727 1 just under two jobs of memory"
  "16 3145728 2 exactly two jobs of memory"
  "16 1048576 1 less than one job of memory still runs one"
  "1 0 1 no memory reading at all still runs one"
)
for c in "${cases[@]}"; do
  read -r processors available expected why <<<"$c"
  got=$(kd_job_count "$processors" "$available")
  [ "$got" = "$expected" ] || fail "$processors processors, $available kB: $got jobs, expected $expected ($why)"
done

unset KD_JOBS
kd_jobs >/dev/null || fail "kd_jobs failed without KD_JOBS"
[ "$kd_jobs_count" -ge 1 ] && [ "$kd_jobs_count" -le "$(nproc)" ] || fail "machine count $kd_jobs_count out of 1..$(nproc)"

printed=$(KD_JOBS=007 kd_jobs) || fail "KD_JOBS=007 refused"
[ "$printed" = "jobs: 7 (KD_JOBS)" ] || fail "KD_JOBS=007 printed '$printed'"
for bad in 0 abc -2 "3 4" 1.5; do
  if message=$(KD_JOBS=$bad kd_jobs 2>&1); then
    fail "KD_JOBS='$bad' accepted"
  elif [ "$message" != "jobs: KD_JOBS must be a positive whole number, not '$bad'" ]; then
    fail "KD_JOBS='$bad' said '$message'"
  fi
done

[ "$failures" -eq 0 ] && echo "jobs_test: passed"
exit $((failures > 0))
