#pragma once
// Instrument code texts and text encodings at the client's edge.
#include <string>

namespace se {

// "CODE.MARKET" into its two parts: true only for exactly one "." ("600000.SH"; ".SH" gives an
// empty code, "SH." an empty market). False, with both outputs untouched, for no dot or several.
bool splitCodeMarket(const std::string& text, std::string& market, std::string& code);

// A copy of the text converted GBK -> UTF-8 or UTF-8 -> GBK; a text that cannot be converted
// comes back unchanged.
std::string gbkToUtf8(const std::string& text);
std::string utf8ToGbk(const std::string& text);

}  // namespace se
