#pragma once
#include <log4cxx/logger.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace utils {

// The log centre: when asynchronous, finished lines are queued and written by one background thread,
// so that a logging thread never waits on an appender. Reached through
// CSingletonT<CLogCenter>::instance(). Both switches are off until set. The centre is never
// destroyed: a program turns asynchronous logging off before it exits to write out what is queued
// (log4cxx's own objects are gone by the time exit handlers run).
class CLogCenter {
public:
    CLogCenter() = default;
    ~CLogCenter();
    CLogCenter(const CLogCenter&) = delete;
    CLogCenter& operator=(const CLogCenter&) = delete;

    bool isAsyncLog() const;
    bool isEncrypt() const;
    void setAsyncLog(bool on);  // turning it off writes out what is queued first
    void setEncrypt(bool on);

    // Queues one finished line; the writer thread logs it at the level to g_KDStdLogger, or to the
    // logger given. Thread-safe.
    void asyncLog(int level, const std::string& line);
    void asyncLog(const log4cxx::LoggerPtr& logger, int level, const std::string& line);

    // Blocks until every line queued before the call has been written.
    void flush();

private:
    void run();
    void stopWriter();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    struct QueuedLine {
        log4cxx::LoggerPtr logger;
        int level;
        std::string text;
    };
    std::deque<QueuedLine> m_queue;
    std::thread m_writer;
    bool m_bAsync = false;
    bool m_bEncrypt = false;
    bool m_bStop = false;
    bool m_bWriting = false;
};

// Enciphers a finished log line in place. The form hides text from a casual reader of the log file
// ("E:" followed by the base64 of the bytes); it is not a cipher against a determined reader.
void encryptLog(std::string& line);

// The current time as "YYYY-MM-DD hh:mm:ss.mmm" (UTC+8).
std::string getFormatedCurrentMilliseconds();

}  // namespace utils
