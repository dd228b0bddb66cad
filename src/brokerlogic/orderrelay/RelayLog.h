#pragma once
// The relay's own log lines: written to the log4cxx logger "KDStdFile", formatted with
// boost.format ("%1%", "%s" ...), and handed to the logger with the writer's location, outside
// the log centre. A line is formatted only when the logger is enabled for its level.
#include "utils/Log.h"

#include <boost/format.hpp>
#include <log4cxx/logger.h>

#include <initializer_list>
#include <string>

namespace broker {

// The relay's logger, looked up by name.
inline log4cxx::LoggerPtr relayLogger() { return log4cxx::Logger::getLogger("KDStdFile"); }

template <typename... Args>
std::string relayText(const std::string& format, const Args&... args) {
    boost::format text(format);
    (void)std::initializer_list<int>{((void)(text % args), 0)...};
    return text.str();
}

}  // namespace broker

#define RELAY_LOG(level, ...)                                                                                   \
    do {                                                                                                        \
        const log4cxx::LoggerPtr relayLogger_ = ::broker::relayLogger();                                        \
        if (::utils::isEnabled(relayLogger_, (level)))                                                          \
            ::utils::appendLine(relayLogger_, (level), ::broker::relayText(__VA_ARGS__), LOG4CXX_LOCATION);     \
    } while (0)

#define RELAY_LOG_INFO(...) RELAY_LOG(::utils::LOG_INFO, __VA_ARGS__)
#define RELAY_LOG_ERROR(...) RELAY_LOG(::utils::LOG_ERROR, __VA_ARGS__)
