#pragma once
// Small text helpers. Case changes touch only the ASCII letters, so GBK and UTF-8 bytes pass
// through unchanged.
#include <string>
#include <vector>

namespace utils {

std::string toLower(const std::string& text);
std::string toUpper(const std::string& text);

// Replaces parts by the pieces of text before the first, between consecutive and after the last
// occurrence of the whole separator (empty pieces kept): n separators give n + 1 parts. An empty
// separator gives the whole text as the one part.
void split(std::vector<std::string>& parts, const std::string& text, const std::string& separator);

// The decimal digits of the text, in order; every other character removed.
std::string del_but_number(const std::string& text);

}  // namespace utils
