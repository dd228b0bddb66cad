# The number of build and test jobs, sourced by the build scripts. A sanitizer build of one engine
# source takes about 1.2 GB, so a job is given 1.5 GB of the available memory and never more jobs
# run than there are processors; at least one runs. KD_JOBS, a positive whole number, overrides it.

kd_job_memory_kb=$((1536 * 1024))

# kd_job_count <processors> <available memory in kB>: the count for that machine.
kd_job_count() {
  local by_memory=$(($2 / kd_job_memory_kb))
  local count=$(($1 < by_memory ? $1 : by_memory))
  echo $((count < 1 ? 1 : count))
}

# kd_jobs: sets kd_jobs_count for this machine (or from KD_JOBS) and prints it with the reason.
kd_jobs() {
  if [ -n "${KD_JOBS:-}" ]; then
    if ! [[ "$KD_JOBS" =~ ^[0-9]+$ ]] || [ "$((10#$KD_JOBS))" -lt 1 ]; then
      echo "jobs: KD_JOBS must be a positive whole number, not '$KD_JOBS'" >&2
      return 1
    fi
    kd_jobs_count=$((10#$KD_JOBS))
    echo "jobs: $kd_jobs_count (KD_JOBS)"
    return 0
  fi
  local processors available_kb
  processors=$(nproc)
  available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
  kd_jobs_count=$(kd_job_count "$processors" "${available_kb:-0}")
  echo "jobs: $kd_jobs_count ($processors processors, $((${available_kb:-0} / 1024)) MB available, 1.5 GB a job)"
}
