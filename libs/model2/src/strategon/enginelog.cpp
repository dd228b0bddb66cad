/*
 * Hands out the engine's two loggers, each fetched by name on first use and kept in a
 * function-local static.
 */
#include "enginelog.h"

#include "utils/Log.h"

namespace se {

const log4cxx::LoggerPtr& engineLogger() {
    static const log4cxx::LoggerPtr logger = utils::getLogger("DERurivorAdor");
    return logger;
}

const log4cxx::LoggerPtr& outputLogger() {
    static const log4cxx::LoggerPtr logger = utils::getLogger("KDFormulaOutputFile");
    return logger;
}

}  // namespace se
