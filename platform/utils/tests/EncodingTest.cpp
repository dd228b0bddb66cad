#include "utils/Encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kUtf8System = "\xE7\xB3\xBB\xE7\xBB\x9F";  // 系统
const std::string kGbkSystem = "\xCF\xB5\xCD\xB3";

TEST(Encoding, SystemRoundTripsThroughGbk) {
    std::string text = kUtf8System;
    EXPECT_TRUE(utils::safeUtf82Gbk(text));
    EXPECT_EQ(text, kGbkSystem);
    EXPECT_TRUE(utils::safeGbk2Utf8(text));
    EXPECT_EQ(text, kUtf8System);
    EXPECT_EQ(utils::gbk2utf8(kGbkSystem), kUtf8System);
}

TEST(Encoding, Utf8IsLeftUntouchedByGbkToUtf8) {
    for (std::string text : {std::string("plain ascii"), kUtf8System + " ok", std::string(),
                             std::string("\xF0\x9F\x98\x80")}) {  // an emoji, outside GBK
        const std::string before = text;
        EXPECT_TRUE(utils::safeGbk2Utf8(text));
        EXPECT_EQ(text, before);
    }
}

// Bytes valid in neither encoding: each call keeps the whole text, byte for byte.
TEST(Encoding, TextValidInNeitherIsReturnedUnchanged) {
    const std::string cases[] = {
        std::string("\xFF\xFE\x80", 3),                // no GBK lead byte, no UTF-8 sequence
        kGbkSystem + "\xCF",                           // GBK cut in the middle of a character
        std::string("ab\xFF" "cd", 5),
        std::string("\xCF\xB5\0\xCD\xB3\xFF", 6),      // embedded NUL, then a bad byte
    };
    for (const auto& bad : cases) {
        std::string text = bad;
        EXPECT_FALSE(utils::safeGbk2Utf8(text));
        EXPECT_EQ(text, bad);
        text = bad;
        EXPECT_FALSE(utils::safeUtf82Gbk(text));
        EXPECT_EQ(text, bad);
        EXPECT_EQ(utils::gbk2utf8(bad), bad);
    }
}

TEST(Encoding, Utf8WithoutGbkFormIsLeftUnchanged) {
    std::string text = kUtf8System + "\xF0\x9F\x98\x80";
    const std::string before = text;
    EXPECT_FALSE(utils::safeUtf82Gbk(text));
    EXPECT_EQ(text, before);
}

TEST(Encoding, GbkTextIsNotTakenForUtf8) {
    std::string text = kGbkSystem;  // CF B5 is not a valid UTF-8 sequence
    EXPECT_FALSE(utils::safeUtf82Gbk(text));
    EXPECT_EQ(text, kGbkSystem);
}

// GBK Chinese that also forms valid UTF-8 (two-byte letters beyond Latin) is converted; UTF-8
// with accented Latin letters or three-byte Chinese is not.
TEST(Encoding, GbkLookingLikeUtf8) {
    const std::string latin = "caf\xC3\xA9";  // café; C3 A9 is a GBK character as well
    std::string text = latin;
    EXPECT_TRUE(utils::safeGbk2Utf8(text));
    EXPECT_EQ(text, latin);
    text = latin + kUtf8System;
    EXPECT_TRUE(utils::safeGbk2Utf8(text));
    EXPECT_EQ(text, latin + kUtf8System);
    text = "a" + kGbkSystem + "b";
    EXPECT_TRUE(utils::safeGbk2Utf8(text));
    EXPECT_EQ(text, "a" + kUtf8System + "b");
}

TEST(Encoding, LongTextConvertsWhole) {
    std::string utf8;
    std::string gbk;
    for (int i = 0; i < 5000; ++i) {
        utf8 += kUtf8System + "x";
        gbk += kGbkSystem + "x";
    }
    std::string text = utf8;
    EXPECT_TRUE(utils::safeUtf82Gbk(text));
    EXPECT_EQ(text, gbk);
    EXPECT_EQ(utils::gbk2utf8(gbk), utf8);
}

}  // namespace
