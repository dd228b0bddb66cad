// Which patterns become key ranges, the bounds of those ranges, and that a range matches exactly
// the keys the regular expression would.
#include "KeyPattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

namespace {

using persist::KeyPattern;

// The lower bound is the literal text and the upper the smallest string above every key starting
// with it. In the first case the last '_' (0x5F) becomes '`' (0x60); in the second both 0xFF bytes
// drop off and 'a' becomes 'b'.
TEST(KeyPattern, LiteralTextBeforeAnyTailIsARangeUpToItsSuccessor) {
    const struct {
        const char* why;
        std::string pattern;
        std::string lower;
        std::optional<std::string> upper;
    } cases[] = {
        {"the last byte rises", "20240101____tasks____.*", "20240101____tasks____", "20240101____tasks___`"},
        {"trailing 0xFF bytes carry into the byte before", "a\xff\xff.*", "a\xff\xff", "b"},
        {"a byte 0xFE rises to 0xFF", "a\xfe.*", "a\xfe", "a\xff"},
        {"only 0xFF bytes: no key bounds the range", "\xff\xff.*", "\xff\xff", std::nullopt},
        {"the whole store", ".*", "", std::nullopt},
        {"escaped punctuation stands for itself", "a\\.b\\|c\\_d.*", "a.b|c_d", "a.b|c_e"},
        {"bytes above 0x7F are literal", "\xd6\xd0.*", "\xd6\xd0", "\xd6\xd1"},
    };
    for (const auto& c : cases) {
        const KeyPattern pattern(c.pattern);
        EXPECT_TRUE(pattern.isRange()) << c.why;
        EXPECT_EQ(pattern.lowerBound(), c.lower) << c.why;
        EXPECT_EQ(pattern.upperBound(), c.upper) << c.why;
    }
}

// These patterns get bounds that span the whole store, so matches() alone decides. Taken as a
// literal range, "2024.01.*" would lose "2024-01-05", which the expression accepts.
TEST(KeyPattern, AnythingElseIsARegularExpression) {
    const struct {
        const char* why;
        const char* pattern;
    } cases[] = {
        {"no tail", "20240101____tasks____1"},
        {"a dot in the text", "2024.01.*"},
        {"a class", "2024010[1]____.*"},
        {"an escaped letter is a class", "a\\d.*"},
        {"the backslash escapes the tail's dot", "a\\.*"},
        {"a second wildcard", "a.*b.*"},
        {"an anchor", "^a.*"},
        {"an alternative", "a|b.*"},
        {"a tail that is not the last thing", "a.*$"},
    };
    for (const auto& c : cases) {
        const KeyPattern pattern(c.pattern);
        EXPECT_FALSE(pattern.isRange()) << c.why;
        EXPECT_EQ(pattern.lowerBound(), "") << c.why;
        EXPECT_EQ(pattern.upperBound(), std::nullopt) << c.why;
    }
}

TEST(KeyPattern, RangeMatchesWhatTheRegularExpressionMatches) {
    // Keys where byte order and the expression could disagree: line ends, zero bytes, 0xFF bytes
    // and the empty key. Those with a zero byte give their length, or the string would end there.
    const std::string keys[] = {
        "a",   "ab",    "ab\n",   "ab\rx", std::string("ab\0c", 4), "abc", "abc\xff", "ab\xff", "aa\xff", "b",
        "a.b", "a\xff", "a\xff\xff", std::string("a\xff\xff\0", 4), "\xff", "",
    };
    const char* patterns[] = {"ab.*", "a\xff.*", "a\\.b.*", ".*", "\xff.*"};
    for (const char* text : patterns) {
        const KeyPattern pattern(text);
        ASSERT_TRUE(pattern.isRange()) << text;
        const std::regex regex(text, std::regex::ECMAScript);
        for (const std::string& key : keys) {
            // Checked in one direction only, because a range may be wider than its matches: "ab\n"
            // lies between "ab" and "ac", yet the dot does not match a line end.
            const bool inRange =
                key >= pattern.lowerBound() && (!pattern.upperBound() || key < *pattern.upperBound());
            // The standard library's whole-key match is the reference, independent of how
            // KeyPattern reaches its answer.
            const bool expected = std::regex_match(key, regex);
            EXPECT_EQ(pattern.matches(key), expected) << text << " / " << key;
            // Every match lies in the range the store reads.
            if (expected) {
                EXPECT_TRUE(inRange) << text << " / " << key;
            }
        }
    }
}

TEST(KeyPattern, ABadExpressionIsRefused) {
    // An unclosed group and class, a reversed repeat count, a repeat of nothing and a lone final
    // backslash. The exception type matters: readAllData catches std::regex_error to report a bad
    // pattern.
    for (const char* text : {"([", "a{2,1}", "*a", "a\\"}) EXPECT_THROW(KeyPattern{text}, std::regex_error) << text;
}

}  // namespace
