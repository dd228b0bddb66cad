#pragma once
// The download jobs of the quote server: a history job of supplyHistoryData2 and a financial job
// of supplyFinanceDataWithRegion, each held by the progress callback the data source keeps, and
// the history jobs still running per session, so that a client stops only its own.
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

// The downloader's handles of the history jobs still running, by session number.
class RunningDownloads {
public:
    // Calls start (which queues a job at the downloader and gives its handle) and files the handle
    // under the session, both under the lock, so that the job's end (ended) cannot come between.
    void start(long long sessionId, const std::function<long long()>& start);
    // Takes the handle out (read under the lock); an unknown one changes nothing.
    void ended(long long sessionId, const std::atomic<long long>& handle);
    // Takes out and returns every handle of the session.
    std::set<long long> takeAll(long long sessionId);

private:
    std::mutex m_lock;  // guards m_handles
    std::map<long long, std::set<long long>> m_handles;
};

struct DownloadDataJob {
    DownloadDataJob(long long jobId, std::weak_ptr<Session> session, std::weak_ptr<RunningDownloads> running);
    // The job has ended at the downloader: it leaves the running list.
    ~DownloadDataJob();

    const long long m_nJobId;
    RPCHistoryDataParamD m_param;
    const std::weak_ptr<Session> m_pSession;
    const long long m_nSessionId;
    const std::weak_ptr<RunningDownloads> m_pRunning;
    std::atomic<long long> m_nHandle{0};  // the downloader's, once queued there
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
