#pragma once
#include <log4cxx/logger.h>

namespace se {

// The logger of the quote server's own lines ("KDStd.tickhub").
const log4cxx::LoggerPtr& serverLogger();

}  // namespace se
