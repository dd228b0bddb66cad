#pragma once
#include <log4cxx/logger.h>

namespace se {

// The strategy engine's own logger, "DERurivorAdor"; its lines use "{}" placeholders through the
// KD_LOG_* macros of utils/Log.h.
const log4cxx::LoggerPtr& engineLogger();

}  // namespace se
