#pragma once
// Logging of the whole system over log4cxx.
//
// Every line goes through one common path (writeLog): when the log centre runs asynchronously the
// line becomes "[<thread name>] [<time with ms>] <text>" and joins the centre's queue; otherwise it
// goes straight to the logger with the caller's location. When the centre says so, the finished
// text is enciphered first. The KD_LOG_* macros format with fmt ("{0}" placeholders) and only when
// the logger is enabled for the level, so a disabled level costs one check.
//
// Logging never throws at the code that logs: a line log4cxx cannot write (no space, an I/O error,
// a file size limit) is dropped, standard error says so once, and says how many lines were dropped
// when a line is written again. After shutdownLogging() no line reaches log4cxx.
#include <fmt/format.h>
#include <log4cxx/logger.h>

#include <string>

namespace utils {

// Level numbers of the log lines; they are log4cxx's own level values.
enum ELogLevel : int {
    LOG_DEBUG = 10000,
    LOG_INFO = 20000,
    LOG_WARN = 30000,
    LOG_ERROR = 40000,
};

// The named logger, looked up (and created on first use) in log4cxx's repository.
log4cxx::LoggerPtr getLogger(const std::string& name);

// True when the logger writes lines of this level.
bool isEnabled(const log4cxx::LoggerPtr& logger, int level);

// Program start-up: switches the C library to a UTF-8 character type unless one is chosen (log4cxx
// converts text through it), then loads a log4cxx properties file; false (and a basic console
// set-up) when the file cannot be read.
bool initLogging(const std::string& propertiesPath);

// Lets the root logger's appender of that name (as the properties file names it) write lines of
// the level and above; false when the root logger has no such appender.
bool setAppenderThreshold(const std::string& appender, int level);

// The common log path: see the file comment. The text is written as given (no formatting).
void writeLog(const log4cxx::LoggerPtr& logger, int level, const std::string& text,
              const log4cxx::spi::LocationInfo& location = log4cxx::spi::LocationInfo::getLocationUnavailable());

// Hands one finished line to the logger, outside the log centre; a line that cannot be written is
// dropped as the file comment says. Every line of the system reaches log4cxx through here.
void appendLine(const log4cxx::LoggerPtr& logger, int level, const std::string& text,
                const log4cxx::spi::LocationInfo& location = log4cxx::spi::LocationInfo::getLocationUnavailable());

// Program end, once every thread that logs has stopped: joins the threads handed to joinLater
// (LeftThreads.h), writes out the log centre's queue, turns it synchronous and shuts log4cxx down
// (its files are closed). Later lines are dropped silently. Not from a thread handed to joinLater.
void shutdownLogging();

// Calls shutdownLogging() when it goes out of scope: a program's main holds one from initLogging
// on, declared before anything whose threads log, so that it ends last.
class ScopedLogging {
public:
    ScopedLogging() = default;
    ~ScopedLogging() { shutdownLogging(); }
    ScopedLogging(const ScopedLogging&) = delete;
    ScopedLogging& operator=(const ScopedLogging&) = delete;
};

}  // namespace utils

// The support library's standard logger "KDStd", used by the base and task libraries and the gateways.
extern log4cxx::LoggerPtr g_KDStdLogger;

// printf-style line through the common path; written only when the logger is enabled for the level.
void kdStdLogNew(const log4cxx::LoggerPtr& logger, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#define KD_LOG(logger, level, ...)                                                              \
    do {                                                                                        \
        const auto& kdLogger_ = (logger);                                                       \
        if (::utils::isEnabled(kdLogger_, (level)))                                             \
            ::utils::writeLog(kdLogger_, (level), ::fmt::format(__VA_ARGS__), LOG4CXX_LOCATION); \
    } while (0)

#define KD_LOG_DEBUG(logger, ...) KD_LOG(logger, ::utils::LOG_DEBUG, __VA_ARGS__)
#define KD_LOG_INFO(logger, ...) KD_LOG(logger, ::utils::LOG_INFO, __VA_ARGS__)
#define KD_LOG_WARN(logger, ...) KD_LOG(logger, ::utils::LOG_WARN, __VA_ARGS__)
#define KD_LOG_ERROR(logger, ...) KD_LOG(logger, ::utils::LOG_ERROR, __VA_ARGS__)
