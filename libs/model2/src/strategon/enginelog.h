#pragma once
#include <log4cxx/logger.h>

namespace se {

// The strategy engine's own logger, "DERurivorAdor"; its lines use "{}" placeholders through the
// KD_LOG_* macros of utils/Log.h.
const log4cxx::LoggerPtr& engineLogger();

// The logger of strategy output, "KDFormulaOutputFile". Its lines go straight to log4cxx with
// their source location (utils::appendLine), never through the log centre, never enciphered.
const log4cxx::LoggerPtr& outputLogger();

}  // namespace se
