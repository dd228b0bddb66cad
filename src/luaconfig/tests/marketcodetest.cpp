#include "marketcode.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

namespace {

const std::map<int, std::string> kMarketCodes = {
    {0, "SH"},  {1, "SZ"},    {2, "IF"},   {3, "SF"},  {4, "DF"},    {5, "ZF"},   {6, "INE"},
    {7, "SHO"}, {8, "HGT"},   {11, "SGT"}, {18, "HK"}, {67, "SZO"},  {68, "BKZS"}, {70, "BJ"},
    {73, "QRVN"}, {74, "VIX"}, {75, "GF"},  {76, "BJ"},
};

// Every number of the table, every gap inside it, and the numbers just outside it.
TEST(MarketCodeTest, MarketNumbersGiveTheirCodeAndOthersTheEmptyText) {
    for (int market = -2; market <= 78; ++market) {
        SCOPED_TRACE(market);
        const auto found = kMarketCodes.find(market);
        EXPECT_EQ(broker::getMarketCode(market), found == kMarketCodes.end() ? "" : found->second);
    }
    EXPECT_EQ(broker::getMarketCode(INT_MIN), "");
    EXPECT_EQ(broker::getMarketCode(INT_MAX), "");
}

TEST(MarketCodeTest, ExchangeIdsOfFuturesCodesAndEverythingElseUnchanged) {
    const std::pair<const char*, const char*> cases[] = {
        {"SF", "SHFE"},  {"SFO", "SHFE"},  {"DF", "DCE"},    {"DFO", "DCE"},   {"ZF", "CZCE"},
        {"ZFO", "CZCE"}, {"IF", "CFFEX"},  {"IFO", "CFFEX"}, {"GF", "GFEX"},   {"GFO", "GFEX"},
        {"HKEX", "HKIF"},
        // Outside the table: unchanged, with no case folding and no prefix or partial match.
        {"INE", "INE"},  {"SH", "SH"},     {"sf", "sf"},     {"SFOO", "SFOO"}, {"S", "S"},
        {"HK", "HK"},    {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(broker::getExchangeId(c.first), c.second);
    }
    EXPECT_EQ(broker::getExchangeId(std::string("SF\0", 3)), std::string("SF\0", 3));
}

// The cancel handler's chain: market number to code to exchange identifier.
TEST(MarketCodeTest, CancelChainFromMarketNumberToExchangeId) {
    const std::pair<int, const char*> cases[] = {
        {3, "SHFE"}, {4, "DCE"}, {5, "CZCE"}, {2, "CFFEX"}, {75, "GFEX"}, {6, "INE"}, {0, "SH"}, {9, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(broker::getExchangeId(broker::getMarketCode(c.first)), c.second);
    }
}

}  // namespace
