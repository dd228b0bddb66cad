#pragma once
// For tests: records every line that reaches a logger (and, through additivity, its children).
#include <log4cxx/logger.h>

#include <memory>
#include <string>
#include <vector>

// Defined at global scope, where log4cxx's object macros must stand.
class LogCaptureAppender;

namespace utils {

struct CapturedLine {
    std::string logger;
    int level;
    std::string text;
};

// Attaches a recording appender to the logger (the root logger by default) for its lifetime.
// The logger passes every level while it lives; its earlier level is restored after.
class ScopedLogCapture {
public:
    explicit ScopedLogCapture(log4cxx::LoggerPtr logger = log4cxx::Logger::getRootLogger());
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    std::vector<CapturedLine> lines() const;
    // Lines whose text contains the fragment.
    std::vector<CapturedLine> matching(const std::string& fragment) const;
    void clear();

private:
    log4cxx::LoggerPtr m_logger;
    log4cxx::LevelPtr m_previousLevel;
    std::shared_ptr<LogCaptureAppender> m_appender;
};

}  // namespace utils
