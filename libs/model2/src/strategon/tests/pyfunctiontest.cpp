// Instrument-code helpers, against a classifier that knows two overseas markets.
#include "enginetest.h"
#include "function/pyfunction.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <gtest/gtest.h>

#include <string>

#define CODE_TEST KD_ENGINE_SUITE(StockCode)

namespace {

class CODE_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(utils::CSingletonT<kdservice::StockTypeCenter>::instance()
                         ->parse("market SH 0\nmarket NYMEX 31 overseas\nmarket HKIF 29 overseas\n")
                        .isSuccess());
    }
};

TEST_F(CODE_TEST, OverseasMarkets) {
    for (const char* market : {"NYMEX", "HKIF", "CMEO", "NYMEXO", "CBOTO", "COMEXO", "WP", "WP.NYMEX", "WP.X"})
        EXPECT_TRUE(se::isOverseasMarket(market)) << market;
    for (const char* market : {"SH", "WPX", "wp.NYMEX", "nymex", ""}) EXPECT_FALSE(se::isOverseasMarket(market)) << market;
}

TEST_F(CODE_TEST, CodesSplitIntoMarketAndCode) {
    struct Case {
        const char* text;
        bool splits;
        const char* market;
        const char* code;
        const char* why;
    };
    const Case cases[] = {
        {"600000.SH", true, "SH", "600000", "one dot"},
        {"IF2312.IF", true, "IF", "IF2312", "one dot"},
        {"600000.", true, "", "600000", "an empty market still splits"},
        {"X.Y.VIX", true, "VIX", "X.Y", "VIX ends the text"},
        {"CL.2306.WP.NYMEX", true, "WP.NYMEX", "CL.2306", "the first overseas remainder"},
        {"CL.2306.NYMEX", true, "NYMEX", "CL.2306", "a market the classifier marks overseas"},
        {"A.B.C", false, "-", "-", "several dots, no overseas remainder"},
        {"600000", false, "-", "-", "no dot"},
        {"WP.ABC", false, "-", "-", "the whole text is an overseas market"},
        {"CMEO", false, "-", "-", "the whole text is an overseas market"},
    };
    for (const Case& c : cases) {
        std::string market = "-", code = "-";
        EXPECT_EQ(se::splitStockCode(c.text, market, code), c.splits) << c.text << ": " << c.why;
        EXPECT_EQ(market, c.market) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
}

}  // namespace
