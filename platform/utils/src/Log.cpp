/*
 * Passes the program's log lines to log4cxx. kdStdLogNew formats a printf-style message, writeLog
 * encrypts it if asked and either queues it with the log center or calls appendLine, which hands
 * it to the logger and counts lines that could not be written. shutdownLogging sets a flag, shared
 * by all threads, after which isEnabled and appendLine turn lines away before touching a logger.
 */
#include "utils/Log.h"

#include "utils/LeftThreads.h"
#include "utils/LogCenter.h"
#include "utils/Singleton.h"
#include "utils/ThreadName.h"

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/basicconfigurator.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/propertyconfigurator.h>

#include <atomic>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

log4cxx::LoggerPtr g_KDStdLogger = log4cxx::Logger::getLogger("KDStd");

namespace utils {
namespace {

std::atomic<bool> g_loggingShutDown{false};
// Lines dropped since the last line that was written.
std::atomic<unsigned long long> g_droppedLines{0};

void dropLine(const char* reason) {
    // fetch_add returns the count before this line, so only the first drop of a run prints a
    // message.
    if (g_droppedLines.fetch_add(1, std::memory_order_relaxed) == 0)
        std::fprintf(stderr, "log lines are being dropped: %s\n", reason);
}

void reportDroppedLines() {
    // Reading and zeroing in one step keeps two threads from reporting the same lines twice.
    const unsigned long long dropped = g_droppedLines.exchange(0, std::memory_order_relaxed);
    if (dropped != 0) std::fprintf(stderr, "the log is written again; %llu log line(s) were dropped\n", dropped);
}

}  // namespace

log4cxx::LoggerPtr getLogger(const std::string& name) { return log4cxx::Logger::getLogger(name); }

bool isEnabled(const log4cxx::LoggerPtr& logger, int level) {
    // The flag comes first: a thread left running after the shutdown touches no logger.
    return !g_loggingShutDown.load(std::memory_order_relaxed) && logger &&
           logger->isEnabledFor(log4cxx::Level::toLevel(level));
}

bool initLogging(const std::string& propertiesPath) {
    // log4cxx converts text through the C library's multibyte functions: under the "C" locale every
    // non-ASCII byte of a line would become '?', so a program that has not chosen a UTF-8 character
    // type logs in UTF-8.
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    if (ctype == nullptr || (std::strstr(ctype, "UTF-8") == nullptr && std::strstr(ctype, "utf8") == nullptr))
        std::setlocale(LC_CTYPE, "C.UTF-8");
    // Without a readable properties file, logging still gets log4cxx's basic configuration; false
    // tells the caller that its own settings are not in use.
    if (!std::ifstream(propertiesPath).good()) {
        log4cxx::BasicConfigurator::configure();
        return false;
    }
    log4cxx::PropertyConfigurator::configure(log4cxx::File(propertiesPath));
    return true;
}

bool setAppenderThreshold(const std::string& appender, int level) {
    LOG4CXX_DECODE_CHAR(name, appender);
    // Only appenders attached to the root logger are found. An unknown name, or an appender of
    // another base class, gives null and so false.
    const auto found = log4cxx::cast<log4cxx::AppenderSkeleton>(log4cxx::Logger::getRootLogger()->getAppender(name));
    if (!found) return false;
    found->setThreshold(log4cxx::Level::toLevel(level));
    return true;
}

// The level is not tested here; callers check isEnabled first, as kdStdLogNew does.
void writeLog(const log4cxx::LoggerPtr& logger, int level, const std::string& text,
              const log4cxx::spi::LocationInfo& location) {
    if (!logger) return;
    CLogCenter* center = CSingletonT<CLogCenter>::instance();
    if (center->isAsyncLog()) {
        // Thread name and time are put into the text on the calling thread, before the line is
        // handed over. Encryption follows, so it covers this prefix too.
        std::string line = fmt::format("[{0}] [{1}] {2}", getThreadName(), getFormatedCurrentMilliseconds(), text);
        if (center->isEncrypt()) encryptLog(line);
        center->asyncLog(logger, level, line);
        return;
    }
    if (center->isEncrypt()) {
        // encryptLog changes its argument in place, so it works on a copy of the constant text.
        std::string line = text;
        encryptLog(line);
        appendLine(logger, level, line, location);
        return;
    }
    appendLine(logger, level, text, location);
}

void appendLine(const log4cxx::LoggerPtr& logger, int level, const std::string& text,
                const log4cxx::spi::LocationInfo& location) {
    if (g_loggingShutDown.load(std::memory_order_acquire) || !logger) return;
    // log4cxx raises a failed write of any appender into the caller.
    try {
        // forcedLog skips the logger's own level test.
        logger->forcedLog(log4cxx::Level::toLevel(level), text, location);
    } catch (const std::exception& error) {
        dropLine(error.what());
        return;
    } catch (...) {
        dropLine("an unknown error");
        return;
    }
    // Reached only after a write that raised nothing, so the report marks the end of a run of
    // drops.
    if (g_droppedLines.load(std::memory_order_relaxed) != 0) reportDroppedLines();
}

void shutdownLogging() {
    joinLeftThreads();  // they may still log
    // Comes before the flag is set, because appendLine discards whatever arrives after it.
    CSingletonT<CLogCenter>::instance()->setAsyncLog(false);
    // The exchange lets a single caller shut log4cxx down; repeated calls return here.
    if (g_loggingShutDown.exchange(true, std::memory_order_acq_rel)) return;
    log4cxx::LogManager::shutdown();
}

}  // namespace utils

void kdStdLogNew(const log4cxx::LoggerPtr& logger, int level, const char* format, ...) {
    // Testing the level first spares the cost of formatting a line that would not be logged.
    if (!utils::isEnabled(logger, level) || format == nullptr) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and the original is left for
    // the real formatting.
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    // A negative size means that formatting failed; the line is then logged with empty text.
    if (size > 0) {
        // One byte more than the measured size, which does not count the terminating zero.
        std::vector<char> buffer(static_cast<size_t>(size) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<size_t>(size));
    }
    va_end(args);
    utils::writeLog(logger, level, text);
}
