/*
 * Runs download jobs one at a time, in the order they were posted, on a background thread that
 * post starts when needed. Stopping a download only sets a flag on its job, which the body checks
 * before each code, so a fetch under way is finished first. m_lock guards the queue, the running
 * job and the flags, and job bodies run without it.
 */
#include "feedwell/HistoryDataDownloader.h"

#include "FeedLog.h"
#include "feedwell/HistorySource.h"
#include "utils/Log.h"
#include "utils/ThreadName.h"

#include <utility>

namespace se {

long long HistoryDataDownloader::getHistoryDataAsync(const RPCHistoryDataParamD& param, HistoryProgress progress) {
    auto job = std::make_shared<Job>();
    job->m_body = [this, param, progress = std::move(progress)](const Job& self) {
        int total = 0;
        for (const auto& codes : param.m_vtCodes) total += static_cast<int>(codes.size());
        int finished = 0;
        for (size_t market = 0; market < param.m_vtMarket.size() && market < param.m_vtCodes.size(); ++market) {
            for (const std::string& code : param.m_vtCodes[market]) {
                // A job stopped while still queued is run all the same, so its callback gets one
                // "stopped" report with 0 finished.
                if (stopped(self)) {
                    progress(total, finished, "stopped");
                    return;
                }
                quoter::TSMetaInfo key;
                key.m_strMarket = param.m_vtMarket[market];
                key.m_strCode = code;
                key.m_nMetaId = param.m_nMetaId;
                key.m_nPeriod = param.m_nPeriod;
                std::string failure;
                const bool fetched = kolm::fetchSeries(key, param.m_nStartTime, param.m_nEndTime, failure);
                // Failures count as finished too. The text reads like "600000.SH,done", or has the
                // failure after the comma.
                progress(total, ++finished, code + "." + key.m_strMarket + "," + (fetched ? "done" : failure));
            }
        }
    };
    {
        std::lock_guard<std::mutex> lock(m_lock);
        job->m_nHandle = ++m_nLastHandle;
    }
    // Copied first, because post takes the job away.
    const long long handle = job->m_nHandle;
    post(std::move(job));
    return handle;
}

HistoryDataDownloader::~HistoryDataDownloader() { stop(); }

void HistoryDataDownloader::stop() {
    // Lets one stop at a time through, so a second caller waits until the first has joined the
    // thread.
    std::lock_guard<std::mutex> stopping(m_stopLock);
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_thread.joinable()) return;
        stopAllLocked();
        // Set under the same lock that takes m_thread away; otherwise post would see no thread and
        // start a second one beside the old.
        m_bStopping = true;
        thread = std::move(m_thread);
    }
    m_queued.notify_one();
    // Joined without m_lock, which run needs to finish. A job must not call stop, as a thread
    // cannot join itself.
    thread.join();
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStopping = false;
    if (!m_jobs.empty()) m_thread = std::thread([this] { run(); });  // queued while it ended
}

void HistoryDataDownloader::stopDownload() {
    std::lock_guard<std::mutex> lock(m_lock);
    stopAllLocked();
}

// The caller holds m_lock. Jobs from queue have no handle and are left to run.
void HistoryDataDownloader::stopAllLocked() {
    for (const auto& job : m_jobs)
        if (job->m_nHandle != 0) job->m_bStopped = true;
    if (m_running && m_running->m_nHandle != 0) m_running->m_bStopped = true;
}

void HistoryDataDownloader::stopDownload(long long handle) {
    // 0 would match the jobs that have no handle.
    if (handle == 0) return;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& job : m_jobs)
        if (job->m_nHandle == handle) job->m_bStopped = true;
    if (m_running && m_running->m_nHandle == handle) m_running->m_bStopped = true;
}

void HistoryDataDownloader::queue(std::function<void()> body) {
    auto job = std::make_shared<Job>();
    job->m_body = [body = std::move(body)](const Job&) { body(); };
    post(std::move(job));
}

void HistoryDataDownloader::post(std::shared_ptr<Job> job) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_jobs.push_back(std::move(job));
    // While a stop is under way its thread runs this job too, or the stop starts a new one for it.
    if (!m_thread.joinable() && !m_bStopping) m_thread = std::thread([this] { run(); });
    m_queued.notify_one();
}

bool HistoryDataDownloader::stopped(const Job& job) {
    std::lock_guard<std::mutex> lock(m_lock);
    return job.m_bStopped;
}

void HistoryDataDownloader::run() {
    utils::setThreadName("feed_download");
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_queued.wait(lock, [this] { return !m_jobs.empty() || m_bStopping; });
            // An empty queue here means a stop. Jobs still waiting are run before the thread ends.
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Keeps the job within reach of stopDownload after it has left the queue.
            m_running = job;
        }
        // An exception leaving the thread would end the process, so a failed job is logged and the
        // next one runs.
        try {
            job->m_body(*job);
        } catch (const std::exception& e) {
            KD_LOG_WARN(kolm::feedLogger(), "HistoryDataDownloader: a download job failed: {}", e.what());
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_running.reset();
        }
        // The job's callbacks are released here, outside the lock: their owners may take locks
        // of their own while they go.
        job.reset();
    }
}

}  // namespace se
