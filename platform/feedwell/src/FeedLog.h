#pragma once
#include <log4cxx/logger.h>

namespace kolm {

// The logger of the data-source library's own lines ("KDStd.feedwell").
const log4cxx::LoggerPtr& feedLogger();

}  // namespace kolm
