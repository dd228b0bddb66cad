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

}  // namespace p4delta
