/*
 * Checks two groups of yes/no questions: which market a string names, and whether an instrument
 * has a given stock type. The market functions are run from one table of accepted and refused
 * strings and need no set-up. The stock-type functions answer from a classifier table, so that
 * test installs its own rules through the fixture before it asks anything.
 */
#include "commontradefunc/MarketTests.h"

#include "InstrumentFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kdservice {
namespace {

// A name must match whole and in the same case: "IFO", "if" and "INE " with its trailing space are
// all refused.
TEST(MarketTests, EachMarketMatchesItsNamesExactly) {
    using Test = bool (*)(const std::string&);
    const struct {
        Test test;
        std::vector<std::string> names;
        std::vector<std::string> others;
    } cases[] = {
        {isCffexMarket, {"IF", "CFFEX"}, {"if", "IFO", "CFFE", ""}},
        {isShfeMarket, {"SF", "SHFE"}, {"SFO", "shfe"}},
        {isDceMarket, {"DF", "DCE"}, {"DFO"}},
        {isCzceMarket, {"ZF", "CZCE"}, {"ZFO"}},
        {isGfexMarket, {"GF", "GFEX"}, {"GFO"}},
        {isIneMarket, {"INE"}, {"IN", "INE "}},
        {isHgtMarket, {"HGT", "SSEHKEX"}, {"SGT", "HK"}},
        {isSgtMarket, {"SGT", "SZSEHKEX"}, {"HGT"}},
        {isHkMarket, {"HK"}, {"HGT", "HKIF"}},
        {isBjMarket, {"BJ"}, {"NEEQ", "bj"}},
    };
    for (const auto& c : cases) {
        for (const auto& name : c.names) EXPECT_TRUE(c.test(name)) << name;
        for (const auto& name : c.others) EXPECT_FALSE(c.test(name)) << name;
    }
}

class StockTypeTests : public InstrumentFixture {};

TEST_F(StockTypeTests, AskTheClassifier) {
    // Each # stands for one character of the code, and patterns may overlap: 510050 fits both
    // 51#### and 510###, while 511010 fits only the first.
    setClassifierTable("market SH 0\nmarket SZ 1\nstock 100004 SH 51####\nstock 100013 SH 510###\n"
                       "stock 100016 SH 01####\nstock 100024 SZ 16####\nstock 126 SH 204###\nstock 100017 SZ 1318##\n");
    EXPECT_TRUE(isStockType100004("SH", "510050"));
    EXPECT_FALSE(isStockType100004("SZ", "510050"));
    EXPECT_TRUE(isStockType100013("SH", "510050"));
    EXPECT_FALSE(isStockType100013("SH", "511010"));
    EXPECT_TRUE(isStockType100016("SH", "019547"));
    EXPECT_TRUE(isStockType100024("SZ", "160105"));
    EXPECT_TRUE(isStockType126Or100017("SH", "204001"));
    EXPECT_TRUE(isStockType126Or100017("SZ", "131810"));
    // The code 131810 has its pattern under SZ only, so the same digits under SH are refused.
    EXPECT_FALSE(isStockType126Or100017("SH", "131810"));
}

}  // namespace
}  // namespace kdservice
