#pragma once
// The data-source library's history downloader: one thread of its own that runs the download
// jobs one after another, in the order they were queued. A history job fetches the series of each
// of its instruments in turn and reports after each one; stopping a job ends it before its next
// instrument. The process-wide instance is utils::CSingletonT<se::HistoryDataDownloader>::instance().
#include <boost/function.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace se {

// What a history job downloads: the series of kind m_nMetaId and period m_nPeriod of the codes
// m_vtCodes[i] of each market m_vtMarket[i], of the range [m_nStartTime, m_nEndTime] (epoch ms).
struct RPCHistoryDataParamD {
    std::vector<std::string> m_vtMarket;
    int64_t m_nPeriod = std::numeric_limits<int64_t>::max();
    int m_nMetaId = std::numeric_limits<int>::max();
    int64_t m_nStartTime = std::numeric_limits<int64_t>::max();
    int64_t m_nEndTime = std::numeric_limits<int64_t>::max();
    std::vector<std::vector<std::string>> m_vtCodes;
    bool m_bFlag = false;  // not read by this library
    int m_nValue = 0;      // not read by this library
};

// (total instruments, finished instruments, "<code>.<market>,done" or "<code>.<market>,<what failed>";
// "stopped" once when the job is stopped).
using HistoryProgress = boost::function<void(int, int, std::string)>;

class HistoryDataDownloader {
public:
    // The thread starts with the first job.
    HistoryDataDownloader() = default;
    ~HistoryDataDownloader();  // stop()
    HistoryDataDownloader(const HistoryDataDownloader&) = delete;
    HistoryDataDownloader& operator=(const HistoryDataDownloader&) = delete;

    // Queues a history job and returns its handle (1, 2, ...). progress runs on the downloader's
    // thread and is released there, outside every lock of the downloader, once the job has ended.
    long long getHistoryDataAsync(const RPCHistoryDataParamD& param, HistoryProgress progress);
    // Stops every history job, queued or running.
    void stopDownload();
    // Stops the history job of the handle; an ended or unknown handle changes nothing.
    void stopDownload(long long handle);

    // For the library's other downloads: queues body, which runs on the downloader's thread and is
    // released there once run; stopDownload does not concern it.
    void queue(std::function<void()> body);

    // The owner's stop (the quote server's end): stops every history job as stopDownload does, lets
    // the thread finish what is queued (each stopped job reports "stopped"), then ends and joins
    // it. A job queued later starts the thread anew. Not from the downloader's thread.
    void stop();

private:
    struct Job {
        long long m_nHandle = 0;  // 0: not a history job
        bool m_bStopped = false;  // under m_lock
        std::function<void(const Job&)> m_body;
    };

    void post(std::shared_ptr<Job> job);
    void stopAllLocked();  // stopDownload's marking, under m_lock
    bool stopped(const Job& job);
    void run();

    std::mutex m_lock;  // guards everything below
    std::condition_variable m_queued;
    std::deque<std::shared_ptr<Job>> m_jobs;
    std::shared_ptr<Job> m_running;
    long long m_nLastHandle = 0;
    bool m_bStopping = false;  // the thread ends once the queue is empty
    std::thread m_thread;      // joinable while started; started and joined under m_stopLock too

    std::mutex m_stopLock;  // one stop at a time, taken before m_lock
};

}  // namespace se
