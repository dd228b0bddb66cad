/*
 * Provides the codec's shared logger and two warnings about values that could not be kept
 * faithfully. Each warning reports a total for the whole column or series in one line, so a bad
 * series cannot flood the log.
 */
#include "CodecLog.h"

#include "p4delta/CP4FieldData.h"
#include "utils/Log.h"

namespace p4delta {

const log4cxx::LoggerPtr& codecLogger() {
    static const log4cxx::LoggerPtr logger = utils::getLogger("KDStd.p4delta");
    return logger;
}

void warnIfSaturated(const CP4FieldData& column, int32_t metaId, const std::string& market,
                     const std::string& code) {
    if (column.saturatedCount() > 0) {
        // The arguments put code before market, the reverse of the parameter order, to match the
        // {2}.{3} in the text.
        KD_LOG_WARN(codecLogger(),
                    "column \"{0}\" of metaId {1} ({2}.{3}): {4} values outside the int32 range "
                    "saturated",
                    column.name(), metaId, code, market, column.saturatedCount());
    }
}

void warnIfNegativeVolumes(int64_t negativeVolumes, int32_t metaId, const std::string& market,
                           const std::string& code) {
    if (negativeVolumes > 0) {
        KD_LOG_WARN(codecLogger(),
                    "metaId {0} ({1}.{2}): {3} negative volumes; the client decodes them to "
                    "other values",
                    metaId, code, market, negativeVolumes);
    }
}

}  // namespace p4delta
