#pragma once
#include <string>

namespace kdservice {

// Separates the parts of record keys (IData::getKey) and of the storage keys built from them.
// An account key is five parts, each followed by the separator.
inline const std::string KEY_SPLITTER = "____";

}  // namespace kdservice
