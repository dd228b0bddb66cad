#pragma once
#include <log4cxx/logger.h>

namespace persist {

// The layer's logger, "KDStd.persist": a child of the standard logger, so its lines reach the
// same appenders.
const log4cxx::LoggerPtr& persistLogger();

}  // namespace persist
