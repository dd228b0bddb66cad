#pragma once
// The download jobs of the quote server: a history job of supplyHistoryData2 and a financial job
// of supplyFinanceDataWithRegion, each held by the progress callback the data source keeps, and
// the history jobs not yet ended per session, so that a client stops only its own.
#include "feedwell/HistoryDataDownloader.h"
#include "ledgerwire/RPCFinanceDataParam.h"
#include "session.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace se {

struct DownloadDataJob;

// The history jobs not yet ended, by session number: a job is listed from its creation until it is
// released (when the downloader drops its callback). A stop marks every job of the session, so
// one still waiting on the download loop never starts, and stops at the downloader those that
// have. Every operation takes the list's lock, and start and stop call the downloader under it.
class RunningDownloads {
public:
    void add(long long sessionId, DownloadDataJob* job);
    void remove(long long sessionId, DownloadDataJob* job);
    // Unless the job is stopped, calls queue (which hands the job to the downloader and gives its
    // handle) and keeps the handle in the job. False when the job is stopped.
    bool start(DownloadDataJob& job, const std::function<long long()>& queue);
    // Marks the session's jobs stopped and calls stop with the handle of each started one.
    void stopAll(long long sessionId, const std::function<void(long long)>& stop);

private:
    std::mutex m_lock;  // guards m_jobs and the jobs' m_bStopped and m_nHandle
    std::map<long long, std::set<DownloadDataJob*>> m_jobs;
};

struct DownloadDataJob {
    // Lists itself in running (when that still exists) under the session's number.
    DownloadDataJob(long long jobId, std::weak_ptr<Session> session, std::weak_ptr<RunningDownloads> running);
    // The job has ended at the downloader: it leaves the list.
    ~DownloadDataJob();
    DownloadDataJob(const DownloadDataJob&) = delete;
    DownloadDataJob& operator=(const DownloadDataJob&) = delete;

    const long long m_nJobId;
    RPCHistoryDataParamD m_param;
    const std::weak_ptr<Session> m_pSession;
    const long long m_nSessionId;
    const std::weak_ptr<RunningDownloads> m_pRunning;
    bool m_bStopped = false;  // under the list's lock
    long long m_nHandle = 0;  // the downloader's, once started; under the list's lock
};

struct FinDataJob {
    long long m_nJobId = 0;
    kdservice::RPCFinanceDataParam m_param;  // what the data source reads while it downloads
    int m_nTotal = 0;
    std::atomic<int> m_nFinished{0};
    std::weak_ptr<Session> m_pSession;
};

// The time range of a download request: an empty start is `earliest`, an empty end the latest
// time, a date alone as end its last millisecond (timetext.h). False for any other refused text.
bool downloadRange(const std::string& startTime, const std::string& endTime, int64_t earliest, int64_t& start,
                   int64_t& end);

}  // namespace se
