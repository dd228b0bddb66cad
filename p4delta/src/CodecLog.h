#pragma once
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

namespace p4delta {

class CP4FieldData;

// The codec's logger, "KDStd.p4delta" (a child of the standard logger).
const log4cxx::LoggerPtr& codecLogger();

// One WARN for a container column whose numbers were saturated to the int32 range; nothing when
// none was.
void warnIfSaturated(const CP4FieldData& column, int32_t metaId, const std::string& market,
                     const std::string& code);

// One WARN for a series whose negative volumes cannot be coded faithfully (see codedVolume);
// nothing when it holds none.
void warnIfNegativeVolumes(int64_t negativeVolumes, int32_t metaId, const std::string& market,
                           const std::string& code);

}  // namespace p4delta
