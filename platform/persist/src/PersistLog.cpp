/*
 * Looks the logger up on the first call and returns the same one afterwards.
 */
#include "PersistLog.h"

#include "utils/Log.h"

namespace persist {

const log4cxx::LoggerPtr& persistLogger() {
    static const log4cxx::LoggerPtr logger = utils::getLogger("KDStd.persist");
    return logger;
}

}  // namespace persist
