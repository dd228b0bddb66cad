#include "KeyPattern.h"

#include <string_view>

namespace persist {
namespace {

constexpr std::string_view kAnyTail = ".*";
constexpr std::string_view kSyntaxCharacters = "^$\\.*+?()[]{}|";

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The text of a pattern made of literal characters followed by ".*"; none for any other pattern.
std::optional<std::string> literalPrefix(const std::string& pattern) {
    if (pattern.size() < kAnyTail.size() || std::string_view(pattern).substr(pattern.size() - kAnyTail.size()) != kAnyTail)
        return std::nullopt;
    const size_t end = pattern.size() - kAnyTail.size();
    std::string text;
    text.reserve(end);
    for (size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(pattern[i]);
        if (c == '\\') {
            // A backslash before a letter or digit is a class, an anchor, a control character or
            // a back-reference; one at the end of the text would escape the tail's ".".
            if (i + 1 == end || isAsciiAlnum(static_cast<unsigned char>(pattern[i + 1]))) return std::nullopt;
            text += pattern[++i];
        } else if (kSyntaxCharacters.find(static_cast<char>(c)) != std::string_view::npos) {
            return std::nullopt;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// The first key greater than every key that begins with text: the text without its trailing 0xFF
// bytes, its last byte raised by one. None when nothing is left.
std::optional<std::string> successor(std::string text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) == 0xFF) text.pop_back();
    if (text.empty()) return std::nullopt;
    text.back() = static_cast<char>(static_cast<unsigned char>(text.back()) + 1);
    return text;
}

}  // namespace

KeyPattern::KeyPattern(const std::string& pattern) {
    if (std::optional<std::string> text = literalPrefix(pattern)) {
        m_bRange = true;
        m_strLower = std::move(*text);
        m_upper = successor(m_strLower);
    } else {
        m_regex = std::regex(pattern, std::regex::ECMAScript);
    }
}

bool KeyPattern::matches(const std::string& key) const {
    if (!m_bRange) return std::regex_match(key, m_regex);
    return key.compare(0, m_strLower.size(), m_strLower) == 0 &&
           key.find_first_of("\n\r", m_strLower.size()) == std::string::npos;
}

}  // namespace persist
