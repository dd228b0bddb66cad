/*
 * Looks the logger up once, on first use, and returns that same object from then on.
 */
#include "NetLog.h"

#include "utils/Log.h"

namespace net {

const log4cxx::LoggerPtr& netLogger() {
    static const log4cxx::LoggerPtr logger = utils::getLogger("KDStd.net");
    return logger;
}

}  // namespace net
