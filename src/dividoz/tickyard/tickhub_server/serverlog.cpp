/*
 * Looks up the server's logger on first use and keeps it.
 */
#include "serverlog.h"

#include "utils/Log.h"

namespace se {

const log4cxx::LoggerPtr& serverLogger() {
    static const log4cxx::LoggerPtr logger = utils::getLogger("KDStd.tickhub");
    return logger;
}

}  // namespace se
