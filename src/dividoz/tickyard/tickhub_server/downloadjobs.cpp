#include "downloadjobs.h"

#include "quoter/TimeSeq.h"
#include "timetext.h"

#include <utility>

namespace se {
namespace {

long long sessionIdOf(const std::weak_ptr<Session>& session) {
    const auto held = session.lock();
    return held ? held->m_nSessionId : 0;
}

}  // namespace

void RunningDownloads::start(long long sessionId, const std::function<long long()>& start) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_handles[sessionId].insert(start());
}

void RunningDownloads::ended(long long sessionId, const std::atomic<long long>& handle) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_handles.find(sessionId);
    if (found == m_handles.end()) return;
    found->second.erase(handle.load());
    if (found->second.empty()) m_handles.erase(found);
}

std::set<long long> RunningDownloads::takeAll(long long sessionId) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::set<long long> handles;
    const auto found = m_handles.find(sessionId);
    if (found == m_handles.end()) return handles;
    handles.swap(found->second);
    m_handles.erase(found);
    return handles;
}

DownloadDataJob::DownloadDataJob(long long jobId, std::weak_ptr<Session> session,
                                 std::weak_ptr<RunningDownloads> running)
    : m_nJobId(jobId),
      m_pSession(session),
      m_nSessionId(sessionIdOf(session)),
      m_pRunning(std::move(running)) {}

DownloadDataJob::~DownloadDataJob() {
    if (const auto running = m_pRunning.lock()) running->ended(m_nSessionId, m_nHandle);
}

bool downloadRange(const std::string& startTime, const std::string& endTime, int64_t earliest, int64_t& start,
                   int64_t& end) {
    long long from = earliest, to = quoter::TimeSeq::TIME_LASTED.m_nTime;
    if (!startTime.empty() && !parseTimeText(startTime, false, from)) return false;
    if (!endTime.empty() && !parseTimeText(endTime, true, to)) return false;
    start = from;
    end = to;
    return true;
}

}  // namespace se
