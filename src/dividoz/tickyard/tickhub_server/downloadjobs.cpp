/*
 * Lists the history jobs by session and turns a request's time texts into a range. A job's
 * constructor lists it and its destructor removes it, so a pointer found under the lock still
 * points to a job. start and stopAll share that lock: a stop either comes first and prevents the
 * queueing, or finds the handle already stored.
 */
#include "downloadjobs.h"

#include "quoter/TimeSeq.h"
#include "timetext.h"

#include <utility>

namespace se {
namespace {

// A session already gone gives 0, and its job is listed under that number.
long long sessionIdOf(const std::weak_ptr<Session>& session) {
    const auto held = session.lock();
    return held ? held->m_nSessionId : 0;
}

}  // namespace

void RunningDownloads::add(long long sessionId, DownloadDataJob* job) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_jobs[sessionId].insert(job);
}

void RunningDownloads::remove(long long sessionId, DownloadDataJob* job) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_jobs.find(sessionId);
    if (found == m_jobs.end()) return;
    found->second.erase(job);
    if (found->second.empty()) m_jobs.erase(found);
}

bool RunningDownloads::start(DownloadDataJob& job, const std::function<long long()>& queue) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (job.m_bStopped) return false;
    job.m_nHandle = queue();
    return true;
}

void RunningDownloads::stopAll(long long sessionId, const std::function<void(long long)>& stop) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_jobs.find(sessionId);
    if (found == m_jobs.end()) return;
    for (DownloadDataJob* job : found->second) {
        job->m_bStopped = true;
        // Handle 0 means not yet queued; the mark alone keeps such a job from starting.
        if (job->m_nHandle != 0) stop(job->m_nHandle);
    }
}

DownloadDataJob::DownloadDataJob(long long jobId, std::weak_ptr<Session> session,
                                 std::weak_ptr<RunningDownloads> running)
    : m_nJobId(jobId),
      m_pSession(session),
      m_nSessionId(sessionIdOf(session)),
      m_pRunning(std::move(running)) {
    if (const auto list = m_pRunning.lock()) list->add(m_nSessionId, this);
}

DownloadDataJob::~DownloadDataJob() {
    // Uses the number copied at construction, since the session may have expired by now.
    if (const auto list = m_pRunning.lock()) list->remove(m_nSessionId, this);
}

bool downloadRange(const std::string& startTime, const std::string& endTime, int64_t earliest, int64_t& start,
                   int64_t& end) {
    // Parsed into locals so that a refused end text leaves the caller's start unchanged too.
    long long from = earliest, to = quoter::TimeSeq::TIME_LASTED.m_nTime;
    if (!startTime.empty() && !parseTimeText(startTime, false, from)) return false;
    if (!endTime.empty() && !parseTimeText(endTime, true, to)) return false;
    start = from;
    end = to;
    return true;
}

}  // namespace se
