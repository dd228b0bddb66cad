#pragma once
#include <log4cxx/logger.h>

namespace net {

// The layer's logger, "KDStd.net": a child of the standard logger, so its lines reach the same
// appenders.
const log4cxx::LoggerPtr& netLogger();

}  // namespace net
