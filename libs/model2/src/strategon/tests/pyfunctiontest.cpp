// Instrument-code, exchange, time-text and data-kind helpers, against a classifier that knows two
// overseas markets.
#include "enginetest.h"
#include "function/pyfunction.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"
#include "utils/StringHelper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

// Checks the engine's text helpers with tables of inputs and expected outputs: which markets count
// as overseas, how an instrument code splits into market and code, how exchange names map, how
// date texts become milliseconds and how data kinds are looked up. The fixture loads a small
// market list into the shared classifier before each test, and the overseas answers and the full
// code split depend on it. Helpers that report failure get output variables holding a marker
// value, so a refused input is also shown to write nothing.
#define CODE_TEST KD_ENGINE_SUITE(StockCode)

namespace {

class CODE_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        // The classifier is a singleton, so this text is loaded before each case. A failed parse
        // is fatal here, and the test body is then skipped instead of running against the wrong
        // markets.
        ASSERT_TRUE(utils::CSingletonT<kdservice::StockTypeCenter>::instance()
                         ->parse("market SH 0\nmarket NYMEX 31 overseas\nmarket HKIF 29 overseas\n")
                        .isSuccess());
    }
};

TEST_F(CODE_TEST, OverseasMarkets) {
    // Only NYMEX and HKIF are in the loaded text. The other names count as overseas without being
    // listed, and WP.X shows that the part after "WP." need not be a listed market.
    for (const char* market : {"NYMEX", "HKIF", "CMEO", "NYMEXO", "CBOTO", "COMEXO", "WP", "WP.NYMEX", "WP.X"})
        EXPECT_TRUE(se::isOverseasMarket(market)) << market;
    // SH is listed but not marked overseas. The rest show that the match is case-sensitive and
    // that WP needs a dot before further text.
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
    // In CL.2306.WP.NYMEX the text after the first dot, 2306.WP.NYMEX, is not overseas, but the
    // text after the second, WP.NYMEX, is, so the split falls there and the later NYMEX is not
    // reached. WP.ABC has a single dot and still fails, because the whole-text check outranks the
    // one-dot rule.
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
        // Rows that must not split expect this same "-", which proves that a refusal leaves both
        // outputs as they were.
        std::string market = "-", code = "-";
        EXPECT_EQ(se::splitStockCode(c.text, market, code), c.splits) << c.text << ": " << c.why;
        EXPECT_EQ(market, c.market) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
}

TEST_F(CODE_TEST, ExchangesMapToMarketCodes) {
    // A name without a mapping comes back unchanged, the empty text included. Lower-case shfe is
    // such a name, so the lookup is case-sensitive.
    const std::pair<const char*, const char*> cases[] = {
        {"SHFE", "SF"}, {"DCE", "DF"},   {"CZCE", "ZF"}, {"CFFEX", "IF"}, {"GFEX", "GF"},
        {"HKEX", "HKIF"}, {"INE", "INE"}, {"shfe", "shfe"}, {"SH", "SH"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(se::exchangeToMarketCode(c.first), c.second) << c.first;
}

// The plain splits never ask whether a part is an overseas market. At the first dot the market
// keeps the dots after it; an empty part still splits.
TEST_F(CODE_TEST, PlainSplitsIgnoreMarkets) {
    using Split = bool (*)(const std::string&, std::string&, std::string&);
    const Split last = se::splitCodeAtLastDot;
    const Split first = se::splitCodeAtFirstDot;
    // WP.ABC splits here, though splitStockCode refuses it.
    const struct {
        Split split;
        const char* text;
        bool splits;
        const char* market;
        const char* code;
    } cases[] = {{last, "600000.SH", true, "SH", "600000"}, {last, "A.B.C", true, "C", "A.B"},
                 {last, "WP.ABC", true, "ABC", "WP"}, {last, "CL.2306.WP.NYMEX", true, "NYMEX", "CL.2306.WP"},
                 {last, ".SH", true, "SH", ""}, {last, "600000", false, "-", "-"},
                 {first, "600000.SH", true, "SH", "600000"}, {first, "A.B.C", true, "B.C", "A"},
                 {first, "CL.2306.WP.NYMEX", true, "2306.WP.NYMEX", "CL"}, {first, ".SH", true, "SH", ""},
                 {first, "600000.", true, "", "600000"}, {first, "600000", false, "-", "-"},
                 {first, "", false, "-", "-"}};
    for (const auto& c : cases) {
        // The same text appears under both functions, so the failure message has to say which one
        // ran.
        const std::string which = std::string(c.split == first ? "first dot: " : "last dot: ") + c.text;
        std::string market = "-", code = "-";
        EXPECT_EQ(c.split(c.text, market, code), c.splits) << which;
        EXPECT_EQ(market, c.market) << which;
        EXPECT_EQ(code, c.code) << which;
    }
}

// Times are of the markets' day (UTC+8); fields out of range are clamped, never carried over.
TEST_F(CODE_TEST, TimeTextsClampTheirFields) {
    const struct {
        const char* text;
        // Moves a date to its last millisecond, 86399999 after midnight; a text with a time of day
        // ignores it.
        bool endOfDay;
        // Midnight in UTC+8 is 28800000 ms before midnight UTC. For 20230101093099 the date gives
        // 1672502400000, and 09:30:59 adds 34259000, making 1672536659000.
        int64_t ms;  // -1: the text fails and leaves the output untouched
        const char* why;
    } cases[] = {
        {"20230231", false, 1677513600000, "31 February 2023 is its 28th"},
        {"20240231", true, 1709222399999, "leap year: 29 February 2024, the day's last millisecond"},
        {"21000229", false, 4107427200000, "2100 is no leap year"},
        {"20000230", false, 951753600000, "2000 is a leap year"},
        {"18000101", false, -2209017600000, "the year is clamped to 1900"},
        {"29991301", false, 4131273600000, "year clamped to 2100, month to 12"},
        {"20230000", false, 1672502400000, "month 0 is January, day 0 the 1st"},
        {"20230101250000", false, 1672588800000, "hour 25 is clamped to 24, the next day's 00:00"},
        {"20230101", false, 1672502400000, "a date is its midnight"},
        {"20230101093099", true, 1672536659000, "seconds clamped to 59; the end flag is for dates only"},
        {"2023-01-01", false, -1, "not digits only"},
        {"202301011", false, -1, "nine characters"},
        {"", false, -1, "empty"},
        {"2023010109300", false, -1, "thirteen characters"},
        {" 20230101", false, -1, "a blank is no digit"},
    };
    for (const auto& c : cases) {
        // Starting at the failure mark lets one comparison cover both outcomes: the converted
        // time, or an output left untouched.
        int64_t ms = -1;
        EXPECT_EQ(se::timeTextToMilliseconds(c.text, c.endOfDay, ms), c.ms != -1) << c.text << ": " << c.why;
        EXPECT_EQ(ms, c.ms) << c.text << ": " << c.why;
    }
}

TEST_F(CODE_TEST, DataKindsByNameInAnyCase) {
    const struct {
        const char* name;
        int64_t periodMs;
        int metaId;
        // Not necessarily a positive divisor of the period: 10m is built on 300000, but tick has 0
        // and some daily kinds have -1.
        int64_t basePeriodMs;
    } found[] = {{"1D", 86400000, 3001, 86400000},        {"tick", 0, 3000, 0},
                 {"3m", 180000, 3001, 60000},             {"10m", 600000, 3001, 300000},
                 {"1y", 31536000000, 3001, 86400000},     {"L2Thousand", 0, 1803, 0},
                 {"transactioncount1d", 86400000, 1808, -1}, {"OrderFlow5m", 300000, 4003, 60000},
                 {"hktdetails", 86400000, 2033, -1},      {"etfredemptionlist", 86401000, 2004, 86400000}};
    for (const auto& c : found) {
        int64_t periodMs = 0, basePeriodMs = 0;
        int metaId = 0;
        ASSERT_TRUE(se::findDataKind(c.name, periodMs, metaId, basePeriodMs)) << c.name;
        EXPECT_EQ(periodMs, c.periodMs) << c.name;
        EXPECT_EQ(metaId, c.metaId) << c.name;
        EXPECT_EQ(basePeriodMs, c.basePeriodMs) << c.name;
        // Cleared so that the overload without a base period is judged on what it writes itself,
        // not on values left by the call above.
        periodMs = metaId = 0;
        ASSERT_TRUE(se::findDataKind(c.name, periodMs, metaId)) << c.name;
        EXPECT_EQ(periodMs, c.periodMs) << c.name;
        EXPECT_EQ(metaId, c.metaId) << c.name;
    }
    // Names must match whole: a trailing blank is not trimmed, and l2, the start of l2thousand,
    // finds nothing.
    for (const char* name : {"1min", "1d ", "", "mm", "l2"}) {
        int64_t periodMs = 7, basePeriodMs = 7;
        int metaId = 7;
        EXPECT_FALSE(se::findDataKind(name, periodMs, metaId, basePeriodMs)) << name;
        EXPECT_FALSE(se::findDataKind(name, periodMs, metaId)) << name;
        // Three untouched sevens add up to 21, after both overloads have refused the name.
        EXPECT_EQ(periodMs + metaId + basePeriodMs, 21) << name << ": nothing written";
    }
}

// A name is found by its first row, so a name twice, or one with a capital, would hide a row.
TEST_F(CODE_TEST, DataKindNamesAreUniqueAndLowerCase) {
    std::set<std::string> names;
    for (const se::DataKind& kind : se::dataKinds()) {
        // Must come first and be fatal, since building a std::string from a null pointer is
        // undefined.
        ASSERT_NE(kind.name, nullptr);
        EXPECT_TRUE(names.insert(kind.name).second) << kind.name;
        EXPECT_EQ(utils::toLower(kind.name), kind.name);
    }
}

}  // namespace
