// The quote records as scripts receive them, and the time-tag text and dividend-type names.
#include "enginetest.h"
#include "python/contextinfo_subscribe.h"
#include "python/quoteconverters.h"
#include "quoter/KLineData.h"
#include "quoter/LevelOrderData.h"
#include "quoter/LevelThousandData.h"
#include "quoter/QuoterAllData.h"
#include "quoter/QuoterDepthData.h"
#include "quoter/TransactionCount.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

// TEST_F takes its first argument as the fixture class, so the class below and the tests must name
// it through this same macro.
#define CONVERTER_TEST KD_ENGINE_SUITE(QuoteConverters)
// This suite has no fixture: its tests call plain text and number functions, so they need neither
// the engine start nor onWork.
#define TIMETAG_TEST KD_ENGINE_SUITE(TimetagText)

namespace {

constexpr int64_t kDayMs = 86400000;
// 2025-12-19 09:30:03.250 in UTC+8.
constexpr int64_t kTickTime = 1766107803250;

// SetUpTestSuite is static and runs once before the first test of the suite. Each test then hands
// its whole body to onWork, because the converters build Python objects.
class CONVERTER_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
};

// The dict's keys, in iteration order, and the repr of the dict (lists and values as Python sees them).
std::vector<std::string> keysOf(const py::dict& dict) {
    std::vector<std::string> keys;
    // Python dicts keep insertion order, so the positions checked in the tests are the order in
    // which the converter added its keys.
    for (const auto& item : dict) keys.push_back(py::str(item.first).cast<std::string>());
    return keys;
}
// Comparing reprs checks the type along with the value: 0 and 0.0 differ, and text shows its
// quotes.
std::string reprOf(const py::handle& object) { return py::repr(object).cast<std::string>(); }

// With no records a converter still gives its full key set, so a script can index any column
// without first testing for it.
TEST_F(CONVERTER_TEST, EmptyInputGivesEveryKeyOfTheKindInOrderWithEmptyLists) {
    onWork([] {
        const py::dict kline = se::klineDataToPython({}, kDayMs);
        EXPECT_EQ(keysOf(kline), (std::vector<std::string>{"time", "stime", "open", "high", "low", "close", "volume",
                                                           "amount", "settelementPrice", "openInterest", "preClose",
                                                           "suspendFlag"}));
        for (const auto& item : kline) EXPECT_EQ(reprOf(item.second), "[]") << py::str(item.first).cast<std::string>();
        // One row for each kind that has a converter, with the size of its key set. A key added to
        // or dropped from a converter needs its count changed here.
        const struct {
            int metaId;
            size_t keys;
        } kinds[] = {{3000, 19}, {3001, 12}, {1010, 19}, {1011, 10}, {1801, 10},
                     {1802, 7},  {1803, 7},  {1804, 6},  {1806, 48}};
        for (const auto& kind : kinds) {
            const se::QuoteConverter convert = se::quoteConverterOfKind(kind.metaId);
            ASSERT_NE(convert, nullptr) << kind.metaId;
            // The period plays no part while there are no records, so 0 does for every kind.
            const py::dict result = convert({}, 0);
            EXPECT_EQ(result.size(), kind.keys) << kind.metaId;
            EXPECT_EQ(keysOf(result).at(0), "time") << kind.metaId;
            EXPECT_EQ(keysOf(result).at(1), "stime") << kind.metaId;
        }
        // Positions count from 0, so at(2) is the first key after time and stime. Checking a
        // middle and the last key as well catches a shift within the long list.
        const std::vector<std::string> count = keysOf(se::l2TransactionCountDataToPython({}, 0));
        EXPECT_EQ(count.at(2), "bidNumber");
        EXPECT_EQ(count.at(23), "zjbyNetInflow");
        EXPECT_EQ(count.back(), "unactiveOffSmallAmount");
        // The kinds are not a closed range: 1805 lies between two supported ones and still has no
        // converter. The answer is null, which a caller has to test before calling it.
        for (const int unsupported : {1805, 7001, 0}) EXPECT_EQ(se::quoteConverterOfKind(unsupported), nullptr) << unsupported;
    });
}

TEST_F(CONVERTER_TEST, RecordsOfAnotherKindAndNullOnesAreSkipped) {
    onWork([] {
        auto bar = std::make_shared<quoter::KLineData>(kDayMs);
        bar->close = 10.5;
        // 2 to the power 40 is 1099511627776, which a detour through a 32-bit integer would lose.
        bar->volume = int64_t{1} << 40;
        bar->suspendFlag = -1;
        // The same bar stands at both ends with a tick and a null between. Two entries must come
        // out: skipped records leave no gap, and a repeated record is not merged.
        const quoter::QuoterRecords mixed = {bar, std::make_shared<quoter::QuoterAllData>(5), nullptr, bar};
        const py::dict kline = se::klineDataToPython(mixed, kDayMs);
        EXPECT_EQ(reprOf(kline["close"]), "[10.5, 10.5]");
        EXPECT_EQ(reprOf(kline["volume"]), "[1099511627776, 1099511627776]") << "exact beyond 32 bits";
        EXPECT_EQ(reprOf(kline["suspendFlag"]), "[-1, -1]");
        // The bar's time is one day after the epoch, 08:00 on 2 January 1970 in UTC+8. With a
        // period of a day the text stops at the date.
        EXPECT_EQ(reprOf(kline["stime"]), "['19700102', '19700102']");
        // The reverse case: a bar given to the tick converter leaves all 19 columns present but
        // empty.
        const py::dict ticks = se::tickDataToPython({bar}, 0);
        EXPECT_EQ(ticks.size(), 19u);
        for (const auto& item : ticks) EXPECT_EQ(reprOf(item.second), "[]");
    });
}

TEST_F(CONVERTER_TEST, QuoteLevelsHaveTheirFixedLength) {
    onWork([] {
        auto tick = std::make_shared<quoter::QuoterAllData>(kTickTime);
        tick->lastPrice = 10.36;
        tick->askPrice[0] = 10.37;
        // Index 4 is the last of a tick's five levels. The levels left unset must show as zeros,
        // not be cut off.
        tick->bidVol[4] = 900;
        tick->transactionNum = int64_t{1} << 40;
        const py::dict ticks = se::tickDataToPython({tick}, 0);
        EXPECT_EQ(reprOf(ticks["askPrice"]), "[[10.37, 0.0, 0.0, 0.0, 0.0]]");
        EXPECT_EQ(reprOf(ticks["bidVol"]), "[[0, 0, 0, 0, 900]]");
        EXPECT_EQ(reprOf(ticks["transactionNum"]), "[1099511627776]");
        EXPECT_EQ(reprOf(ticks["stime"]), "['20251219093003.250']");

        auto depth = std::make_shared<quoter::QuoterDepthData>(kTickTime);
        depth->askVol[9] = 7;
        // The same record twice, so that the length of ten is checked on more than the first
        // entry.
        const py::dict l2 = se::l2QuoteDataToPython({depth, depth}, 0);
        EXPECT_EQ(l2.size(), 19u);
        for (const char* key : {"askPrice", "bidPrice", "askVol", "bidVol"})
            for (const py::handle levels : l2[key].cast<py::list>()) EXPECT_EQ(py::len(levels), 10u) << key;
        EXPECT_EQ(reprOf(l2["askVol"].cast<py::list>()[0]), "[0, 0, 0, 0, 0, 0, 0, 0, 0, 7]");
    });
}

TEST_F(CONVERTER_TEST, GrowableArraysKeepTheirLengthPerRecord) {
    onWork([] {
        auto queue = std::make_shared<quoter::LevelOrderData>(1);
        queue->offerLevelVolume = {100, 200};
        const py::dict queues = se::l2OrderQueueDataToPython({queue}, 0);
        // A record without levels still adds an empty inner list, so entry i of every column
        // belongs to record i.
        EXPECT_EQ(reprOf(queues["bidLevelVolume"]), "[[]]");
        EXPECT_EQ(reprOf(queues["offerLevelVolume"]), "[[100, 200]]");

        // Three levels, then one: the shorter record must not be padded to the length of the
        // longer.
        auto first = std::make_shared<quoter::LevelThousandData>(1);
        first->bidPrice = {9.9, 9.8, 9.7};
        first->bidVolume = {1, 2, 3};
        auto second = std::make_shared<quoter::LevelThousandData>(2);
        second->bidPrice = {9.9};
        second->bidVolume = {4};
        const py::dict thousand = se::l2ThousandDataToPython({first, second}, 0);
        EXPECT_EQ(reprOf(thousand["bidPrice"]), "[[9.9, 9.8, 9.7], [9.9]]");
        EXPECT_EQ(reprOf(thousand["bidVolume"]), "[[1, 2, 3], [4]]");
        EXPECT_EQ(reprOf(thousand["offPrice"]), "[[], []]");
    });
}

// A whole quote describes one tick, so its values are not wrapped in lists per record. Only the
// level arrays stay lists.
TEST_F(CONVERTER_TEST, WholeQuoteHoldsSingleValues) {
    onWork([] {
        auto tick = std::make_shared<quoter::QuoterAllData>(kTickTime);
        tick->volume = 123;
        tick->bidPrice[1] = 10.34;
        const py::dict quote = se::wholeQuoteToPython(tick);
        const std::vector<std::string> keys = keysOf(quote);
        ASSERT_EQ(keys.size(), 19u);
        EXPECT_EQ(keys[2], "lastPrice");
        EXPECT_EQ(keys[14], "transactionNum");
        EXPECT_EQ(keys[18], "bidVol");
        EXPECT_EQ(reprOf(quote["time"]), "1766107803250");
        EXPECT_EQ(reprOf(quote["stime"]), "'20251219093003.250'");
        EXPECT_EQ(reprOf(quote["volume"]), "123");
        EXPECT_EQ(reprOf(quote["bidPrice"]), "[0.0, 10.34, 0.0, 0.0, 0.0]");
        // A record of another kind, or none, gives a dict without keys, unlike the list
        // converters, which keep their keys.
        EXPECT_EQ(reprOf(se::wholeQuoteToPython(std::make_shared<quoter::KLineData>(1))), "{}");
        EXPECT_EQ(reprOf(se::wholeQuoteToPython(nullptr)), "{}");
    });
}

// Time 0 is 08:00 on 1 January 1970 in UTC+8. A period of a day or more gives the date, a shorter
// positive one adds the time to the second, 0 adds milliseconds too, and a negative one gives
// empty text. The row with kDayMs - 1 pins the border between the first two forms.
TEST(TIMETAG_TEST, TextFollowsTheBarLength) {
    const struct {
        int64_t time;
        int64_t period;
        const char* text;
    } cases[] = {
        {0, kDayMs, "19700101"},          {0, kDayMs - 1, "19700101080000"}, {0, 60000, "19700101080000"},
        {0, 0, "19700101080000.000"},     {kTickTime, 0, "20251219093003.250"},
        {kTickTime, 604800000, "20251219"}, {kTickTime, -1, ""}, {kTickTime, -86400000, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(se::timetagToString(c.time, c.period), c.text) << c.time << " " << c.period;
}

TEST(TIMETAG_TEST, DividendTypeNamesMatchWholeInAnyCase) {
    const struct {
        const char* text;
        bool known;
        int code;
    } cases[] = {{"none", true, 0},      {"front", true, 1},       {"FRONT", true, 1},  {"back", true, 2},
                 {"Front_Ratio", true, 3}, {"BACK_RATIO", true, 4}, {"follow", false, 9}, {"front ", false, 9},
                 {"", false, 9},          {"fro", false, 9}};
    for (const auto& c : cases) {
        // No known name has code 9, so finding it afterwards shows that a failed parse left the
        // output alone.
        int code = 9;
        EXPECT_EQ(se::parseDividendType(c.text, code), c.known) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
}

}  // namespace
