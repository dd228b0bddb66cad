/*
 * Looks the logger up once, on first use, and shares it.
 */
#include "FeedLog.h"

#include "utils/Log.h"

namespace kolm {

const log4cxx::LoggerPtr& feedLogger() {
    static const log4cxx::LoggerPtr logger = utils::getLogger("KDStd.feedwell");
    return logger;
}

}  // namespace kolm
