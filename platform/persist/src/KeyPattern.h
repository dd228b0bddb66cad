#pragma once
// A key pattern of a read: an ECMAScript regular expression that must match the whole key.
//
// A pattern of literal characters (a punctuation character may be escaped with a backslash)
// followed by ".*" matches exactly the keys that begin with that text and have no line end
// ('\n', '\r': what "." does not match) after it. Such a pattern is a key range: the store reads
// only the keys from the text up to the first key past every key that begins with it, and no
// regular expression runs. Any other pattern is matched with std::regex against every key.
#include <optional>
#include <regex>
#include <string>

namespace persist {

class KeyPattern {
public:
    // Throws std::regex_error when the pattern is not an ECMAScript regular expression.
    explicit KeyPattern(const std::string& pattern);

    // The smallest key that can match: the literal text of a range, "" otherwise.
    const std::string& lowerBound() const { return m_strLower; }
    // The first key past every match; none when no key bounds them (a pattern that is not a
    // range, or a text that is empty or all bytes 0xFF).
    const std::optional<std::string>& upperBound() const { return m_upper; }
    bool isRange() const { return m_bRange; }

    bool matches(const std::string& key) const;

private:
    bool m_bRange = false;
    std::string m_strLower;
    std::optional<std::string> m_upper;
    std::regex m_regex;  // only for a pattern that is not a range
};

}  // namespace persist
