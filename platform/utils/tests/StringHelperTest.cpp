/*
 * Fixes the edge cases of splitting, ASCII case change and digit filtering by comparing results
 * for literal inputs.
 */
#include "utils/StringHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Parts = std::vector<std::string>;

TEST(StringHelper, SplitOnTheWholeSeparator) {
    const struct {
        std::string text, separator;
        Parts parts;
    } cases[] = {
        {"a____b____c____d____e", "____", {"a", "b", "c", "d", "e"}},
        {"a___b", "____", {"a___b"}},                 // three underscores are no separator
        {"a_____b", "____", {"a", "_b"}},             // five: the first four separate
        {"____a____", "____", {"", "a", ""}},         // empty pieces at both ends are kept
        {"a________b", "____", {"a", "", "b"}},
        {"", "____", {""}},
        {"a.b.c", ".", {"a", "b", "c"}},
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        // The old element must vanish, which shows that split replaces the vector's content
        // instead of appending. Empty text still gives one empty piece, and an empty separator
        // leaves the text whole.
        Parts parts{"stale"};
        utils::split(parts, c.text, c.separator);
        EXPECT_EQ(parts, c.parts) << '"' << c.text << "\" by \"" << c.separator << '"';
    }
}

TEST(StringHelper, CaseChangesOnlyAsciiLetters) {
    // All four bytes lie above 0x7F and must pass unchanged; a Latin-1 toLower would turn 0xCF
    // into 0xEF and corrupt the text.
    const std::string gbk = "\xCF\xB5\xCD\xB3";
    EXPECT_EQ(utils::toLower("L2Quote-1D"), "l2quote-1d");
    EXPECT_EQ(utils::toUpper("call.sh"), "CALL.SH");
    EXPECT_EQ(utils::toUpper(gbk + "ab"), gbk + "AB");
    EXPECT_EQ(utils::toLower(gbk + "AB"), gbk + "ab");
}

// Digits keep their order and everything else is dropped; without digits the result is empty, not
// "0".
TEST(StringHelper, DelButNumber) {
    EXPECT_EQ(utils::del_but_number("2026-12-21 09:30:00"), "20261221093000");
    EXPECT_EQ(utils::del_but_number("5nDay"), "5");
    EXPECT_EQ(utils::del_but_number("none"), "");
}

}  // namespace
