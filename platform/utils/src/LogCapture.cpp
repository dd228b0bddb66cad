#include "utils/LogCapture.h"

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/spi/loggingevent.h>

#include <mutex>

using namespace log4cxx;  // the object macros of log4cxx name its namespaces unqualified

class LogCaptureAppender : public log4cxx::AppenderSkeleton {
public:
    DECLARE_LOG4CXX_OBJECT(LogCaptureAppender)
    BEGIN_LOG4CXX_CAST_MAP()
    LOG4CXX_CAST_ENTRY(LogCaptureAppender)
    LOG4CXX_CAST_ENTRY_CHAIN(AppenderSkeleton)
    END_LOG4CXX_CAST_MAP()

    void close() override {}
    bool requiresLayout() const override { return false; }

    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(utils::CapturedLine{event->getLoggerName(), event->getLevel()->toInt(), event->getRenderedMessage()});
    }

    std::vector<utils::CapturedLine> lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<utils::CapturedLine> m_lines;
};

IMPLEMENT_LOG4CXX_OBJECT(LogCaptureAppender)

namespace utils {

ScopedLogCapture::ScopedLogCapture(log4cxx::LoggerPtr logger)
    : m_logger(std::move(logger)), m_appender(std::make_shared<LogCaptureAppender>()) {
    m_previousLevel = m_logger->getLevel();
    m_logger->setLevel(log4cxx::Level::getAll());
    m_logger->addAppender(m_appender);
}

ScopedLogCapture::~ScopedLogCapture() {
    m_logger->removeAppender(m_appender);
    m_logger->setLevel(m_previousLevel);
}

std::vector<CapturedLine> ScopedLogCapture::lines() const { return m_appender->lines(); }

std::vector<CapturedLine> ScopedLogCapture::matching(const std::string& fragment) const {
    std::vector<CapturedLine> found;
    for (auto& line : m_appender->lines())
        if (line.text.find(fragment) != std::string::npos) found.push_back(line);
    return found;
}

void ScopedLogCapture::clear() { m_appender->clear(); }

}  // namespace utils
