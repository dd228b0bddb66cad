#pragma once
// Helpers of the context's market-data methods that the record converters share.
#include <cstdint>
#include <string>

namespace se {

// The text scripts see beside a record's time tag, by the series' bar length: the local date
// YYYYMMDD for a day or longer, YYYYMMDDhhmmss below a day, YYYYMMDDhhmmss.mmm for 0 (ticks and
// records without bar length), and the empty text for a negative length.
std::string timetagToString(int64_t timeMs, int64_t periodMs);

// The code of a dividend type name: "none" 0, "front" 1, "back" 2, "front_ratio" 3, "back_ratio"
// 4, compared in lower case. False, code untouched, for any other text.
bool parseDividendType(const std::string& text, int& code);

}  // namespace se
