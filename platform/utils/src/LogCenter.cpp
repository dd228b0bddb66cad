#include "utils/LogCenter.h"

#include "utils/Clock.h"
#include "utils/Log.h"

#include <ctime>

namespace utils {

CLogCenter::~CLogCenter() { stopWriter(); }

bool CLogCenter::isAsyncLog() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bAsync;
}

bool CLogCenter::isEncrypt() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bEncrypt;
}

void CLogCenter::setAsyncLog(bool on) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bAsync == on) return;
        m_bAsync = on;
        if (on && !m_writer.joinable()) {
            m_bStop = false;
            m_writer = std::thread([this] { run(); });
        }
    }
    if (!on) stopWriter();
}

void CLogCenter::setEncrypt(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEncrypt = on;
}

void CLogCenter::asyncLog(int level, const std::string& line) { asyncLog(g_KDStdLogger, level, line); }

void CLogCenter::asyncLog(const log4cxx::LoggerPtr& logger, int level, const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_writer.joinable()) {
            // Not running: write at once rather than lose the line.
            appendLine(logger, level, line);
            return;
        }
        m_queue.push_back(QueuedLine{logger, level, line});
    }
    m_wake.notify_one();
}

void CLogCenter::flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_drained.wait(lock, [this] { return (m_queue.empty() && !m_bWriting) || !m_writer.joinable(); });
}

void CLogCenter::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
        if (m_queue.empty() && m_bStop) break;
        auto item = std::move(m_queue.front());
        m_queue.pop_front();
        m_bWriting = true;
        lock.unlock();
        appendLine(item.logger, item.level, item.text);
        lock.lock();
        m_bWriting = false;
        if (m_queue.empty()) m_drained.notify_all();
    }
    m_drained.notify_all();
}

void CLogCenter::stopWriter() {
    std::thread writer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
        writer.swap(m_writer);
    }
    m_wake.notify_one();
    if (writer.joinable()) writer.join();
    m_drained.notify_all();
}

void encryptLog(std::string& line) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "E:";
    out.reserve(2 + (line.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < line.size(); i += 3) {
        const uint32_t v = (uint8_t(line[i]) << 16) | (uint8_t(line[i + 1]) << 8) | uint8_t(line[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < line.size()) {
        uint32_t v = uint8_t(line[i]) << 16;
        if (i + 1 < line.size()) v |= uint8_t(line[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < line.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    line.swap(out);
}

std::string getFormatedCurrentMilliseconds() {
    const int64_t ms = clockSource()->nowMs();
    const time_t seconds = static_cast<time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0)) + 8 * 3600;
    const int millis = static_cast<int>(((ms % 1000) + 1000) % 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
}

}  // namespace utils
