#pragma once
#include <map>
#include <string>

namespace kdservice {

// A text-to-text map field of a record (FT_STRING_MAP).
using TStringMap = std::map<std::string, std::string>;

}  // namespace kdservice
