/*
 * Encodes hand-built depth snapshots, statistics, trades and orders, decodes the columns again and
 * compares them with values worked out by hand. Most cases go through encodeAndDecode, which
 * returns the columns by key and, on request, the inner object that shows key order, record count
 * and delta coding. Cases about compression, the block limit and its error call the encoders
 * directly. Inputs sit on the edges of the number rules: halves of a tick, negative times, values
 * beyond 32 bits and volumes that are not whole hundreds.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ColumnReading.h"
#include "p4delta/BlockError.h"
#include "p4delta/ColumnEncoders.h"
#include "p4delta/QuoteColumns.h"
#include "quoter/Kind1812Data.h"
#include "quoter/OrderData.h"
#include "quoter/QuoteAux.h"
#include "quoter/QuoterDepthData.h"
#include "quoter/TransactionCount.h"
#include "quoter/TransactionData.h"
#include "utils/KDError.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

namespace p4delta {
namespace {

using testing::blockColumnsOf;
using testing::isDeltaCoded;
using testing::keysOf;
using testing::numberedKeys;
using Columns = std::map<std::string, std::vector<int64_t>>;

const std::vector<std::string> kTickAndPrecision = {"PT", "CP"};

// Returns the columns as 64-bit values by key. The map sorts its keys, so a test that checks the
// written order has to pass inner and use keysOf on it.
Columns encodeAndDecode(int32_t metaId, const quoter::QuoterRecords& records,
                        bson::BSONObj* inner = nullptr) {
    testing::EncodedSeries e = testing::encodeSeries(metaId, records, BlockKind::Int64);
    if (inner) *inner = e.inner;
    return e.columns;
}

// ---- 1010: ten-level snapshots ----

std::shared_ptr<quoter::QuoterDepthData> snapshot() {
    // Values are chosen so that the derived columns can be checked by hand: both volumes exceed 32
    // bits, bid and ask prices step by one or two ticks, and the levels after the priced ones are
    // empty except for one ask volume. Each call builds a new object, so a test may change its
    // copy freely.
    auto s = std::make_shared<quoter::QuoterDepthData>(61523);
    s->lastPrice = 10.00;
    s->amount = 12345.67;
    s->volume = 4294967296 + 5;
    s->pvolume = -4294967296 * 3 + 7;  // a negative 64-bit value: high half -3, low half 7
    s->bidPrice[0] = 9.99;
    s->bidPrice[1] = 9.97;
    s->bidVol[0] = s->bidVol[1] = 100;
    s->askPrice[0] = 10.02;
    s->askPrice[1] = 10.03;
    s->askVol[0] = s->askVol[1] = 100;
    s->askVol[2] = 50;  // no price, but a volume: still a step from the level above
    s->stockStatus = 2;
    return s;
}

TEST(DepthQuoteColumns, LayoutAndLowVolume) {
    bson::BSONObj inner;
    const Columns c = encodeAndDecode(1010, {snapshot(), nullptr}, &inner);
    EXPECT_EQ(keysOf(inner), numberedKeys("L", 47));
    // The null record is skipped, which leaves a count of 1 and one value in each per-record
    // column.
    EXPECT_EQ(inner["L"].Int(), 1);
    for (int k = 0; k < 47; ++k) {
        // Column 35 holds the price steps and is the only one of the 47 written without delta
        // coding.
        EXPECT_EQ(isDeltaCoded(inner[std::to_string(k)]), k != 35) << "column " << k;
    }
    EXPECT_EQ(c.at("1"), std::vector<int64_t>{0});
    EXPECT_EQ(c.at("3"), std::vector<int64_t>{5}) << "the low 32 bits of 2^32 + 5";
    // 12345.67 is 1234567 ticks of 0.01; divided by the low volume 5 that is 246913.4, stored as
    // 246913.
    EXPECT_EQ(c.at("4"), std::vector<int64_t>{246913}) << "amount / 5 / tick";
    // The quotient was taken with the low 32 bits, but a reader multiplies it by the full volume.
    // The remainder therefore has to absorb the difference and can be large and negative.
    EXPECT_EQ(c.at("39"), std::vector<int64_t>{1234567 - 246913 * (4294967296 + 5)})
        << "the remainder over the full volume";
    EXPECT_EQ(c.at("36"), std::vector<int64_t>{2});
}

TEST(DepthQuoteColumns, PriceStepsOfTenLevels) {
    // One snapshot yields twenty steps: ten for the bid side, then ten for the ask side. Bid steps
    // count downward and ask steps upward from the level above, so an ordinary book gives positive
    // numbers on both sides.
    const std::vector<int64_t> steps = encodeAndDecode(1010, {snapshot()}).at("35");
    ASSERT_EQ(steps.size(), 20u);
    EXPECT_EQ(std::vector<int64_t>(steps.begin(), steps.begin() + 3),
              (std::vector<int64_t>{1, 2, 0}))
        << "10.00 to 9.99 to 9.97, then an empty level";
    // The third ask has price 0 but volume 50, so its step is (0 - 10.03) / 0.01 = -1003. The
    // fourth has neither price nor volume and gives 0 instead of a step from the level above.
    EXPECT_EQ(std::vector<int64_t>(steps.begin() + 10, steps.begin() + 14),
              (std::vector<int64_t>{2, 1, -1003, 0}))
        << "10.00 to 10.02 to 10.03, a level with volume and no price, then an empty level";
}

TEST(DepthQuoteColumns, PvolumeHalvesRebuildTheValue) {
    const Columns c = encodeAndDecode(1010, {snapshot()});
    EXPECT_EQ(c.at("37"), std::vector<int64_t>{7});
    EXPECT_EQ(c.at("38"), std::vector<int64_t>{-3});
    // The high half carries the sign: -3 * 2^32 + 7 is the original value.
    EXPECT_EQ(c.at("38")[0] * 4294967296 + c.at("37")[0], snapshot()->pvolume);
}

TEST(DepthQuoteColumns, RemainderCompletesTheAmountWhateverTheLowVolume) {
    // As signed 32-bit numbers the low halves are 0, -16 and 300. The first two cannot serve as a
    // divisor for the amount, the third can.
    const int64_t volumes[] = {4294967296, 4294967296 + 0xFFFFFFF0, 300};
    for (const int64_t volume : volumes) {
        auto s = snapshot();
        s->volume = volume;
        s->amount = 4567.89;
        const Columns c = encodeAndDecode(1010, {s});
        if (static_cast<int32_t>(volume) <= 0) {
            EXPECT_EQ(c.at("4"), std::vector<int64_t>{0}) << volume;
        }
        // With a quotient of 0 the remainder is the whole amount, 456789 ticks. For 300 the
        // division is not exact, so the test checks the sum that a reader forms rather than a
        // fixed quotient.
        EXPECT_EQ(c.at("4")[0] * volume + c.at("39")[0], 456789) << volume;
    }
}

TEST(DepthQuoteColumns, AlwaysZlibButReportsTheCompressType) {
    ColumnOptions options;
    options.compressType = 1;
    const bson::BSONObj result = encodeQuoteColumns("SH", "600000", 1010, {snapshot()}, options);
    // "T" repeats the requested compress type even though the payload is zlib, so for this kind it
    // does not tell the format of the bytes.
    EXPECT_EQ(result["T"].Int(), 1);
    int length = 0;
    // The pointer refers to memory held by result, which must stay alive while the bytes are read.
    const char* bytes = result["B"].binData(length);
    ASSERT_GT(length, 2);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x78) << "a zlib stream, not a gzip member";
    EXPECT_EQ(inflateColumns(result)["L"].Int(), 1);
}

TEST(DepthQuoteColumns, ColumnsPastTheBlockLimitAreRefused) {
    // Twenty steps per record: 52,429 snapshots pass the 1,048,575 values of a block.
    const quoter::QuoterRecords records(52429, snapshot());
    ColumnOptions options;
    try {
        // 52,428 snapshots would give 1,048,560 steps and still fit; one more gives 1,048,580. The
        // records vector repeats a single shared snapshot, so the large series costs little
        // memory.
        encodeDepthQuoteColumns("SH", "600000", records, options);
        FAIL() << "a block with a wrapped count was written";
    } catch (const utils::KDError& e) {
        EXPECT_EQ(e.errorID(), kErrorBlockCount);
    }
}

// ---- 1011 and 1806: statistics ----

TEST(QuoteAuxColumns, AveragesInTicksRoundHalfAwayFromZero) {
    // The averages lie on half ticks: 10.005 / 0.01 = 1000.5 becomes 1001 and -0.015 / 0.01 = -1.5
    // becomes -2. The time of 1500 ms is stored as 1 second.
    auto a = std::make_shared<quoter::QuoteAux>(1500);
    a->avgBidPrice = 10.005;
    a->totalBidQuantity = 1000;
    a->avgOffPrice = -0.015;
    a->totalOffQuantity = -7;
    a->withdrawBidQuantity = 99;  // not sent
    bson::BSONObj inner;
    const Columns c = encodeAndDecode(1011, {a}, &inner);
    EXPECT_EQ(keysOf(inner), (std::vector<std::string>{"SIZE", "G", "0", "1", "2", "3"}));
    EXPECT_EQ(inner["SIZE"].Int(), 1);
    EXPECT_EQ(c.at("G"), std::vector<int64_t>{1});
    EXPECT_EQ(c.at("0"), std::vector<int64_t>{1001});
    EXPECT_EQ(c.at("1"), std::vector<int64_t>{1000});
    EXPECT_EQ(c.at("2"), std::vector<int64_t>{-2});
    EXPECT_EQ(c.at("3"), std::vector<int64_t>{-7});
}

TEST(TransactionCountColumns, KeysAndTruncation) {
    // A negative time shows the direction of the rounding: -1500 ms becomes -1 second, toward
    // zero, where rounding down would give -2.
    auto t = std::make_shared<quoter::TransactionCount>(-1500);
    t->bidNumber = 4;
    t->bidMostVolmue = 11;
    t->offNumber = 5;
    t->bidMostAmount = 1234.9;
    t->bidBigAmount = -1234.9;
    t->ddx = 0.129;
    t->ddz = -0.129;
    t->unactiveOffSmallVolmue = 77;
    t->unactiveOffSmallAmount = 8.8;
    t->extraNumber1 = 6;
    // Array elements are set at indices whose keys are known, such as extraIntegers 0 in "dl" and
    // 12 in "d01", so a key sequence shifted by one place would put a value under the wrong name.
    t->extraAmounts1[7] = -3.7;
    t->extraIntegers[0] = 21;
    t->extraIntegers[12] = 33;
    t->extraAmounts2[7] = 9.99;
    // Both kinds share one layout, so the same record must give the same keys and values for each.
    for (const int32_t metaId : {1806, 1808}) {
        SCOPED_TRACE(metaId);
        bson::BSONObj inner;
        const Columns c = encodeAndDecode(metaId, {t}, &inner);
        const std::vector<std::string> keys = keysOf(inner);
        // SIZE and G plus 85 data columns. The assertion also guards the iterator arithmetic
        // below, which needs at least four keys.
        ASSERT_EQ(keys.size(), 87u);
        EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4),
                  (std::vector<std::string>{"SIZE", "G", "0", "1"}));
        EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
                  (std::vector<std::string>{"d07", "d08", "d09"}));
        // Amounts lose their fraction toward zero, unlike prices, which are rounded: 1234.9 gives
        // 1234 and -3.7 gives -3. The ratios are sent in hundredths, also truncated, so 0.129
        // gives 12 and -0.129 gives -12. "dd" stands for the fields left at 0.
        const std::map<std::string, int64_t> expected = {
            {"G", -1},  {"0", 4},    {"1", 11},   {"5", 5},   {"a", 1234}, {"b", -1234},
            {"i", 12},  {"j", 0},    {"k", -12},  {"01", 77}, {"09", 8},   {"d0", 6},
            {"dh", -3}, {"dl", 21},  {"d01", 33}, {"d09", 9}, {"dd", 0},
        };
        for (const auto& [key, value] : expected) {
            EXPECT_EQ(c.at(key), std::vector<int64_t>{value}) << key;
        }
        // The sequence of two-letter keys has gaps; these names must not be filled in, or the keys
        // after them would move.
        for (const char* absent : {"di", "dk", "dq", "dt"}) {
            EXPECT_EQ(c.count(absent), 0u) << absent;
        }
    }
}

// ---- 1801, 1802, 1812: tick-by-tick trades and orders ----

std::shared_ptr<quoter::TransactionData> trade(int64_t time, double price, int64_t volume) {
    // The numbers, type and flag equal the digit of the column that carries them (tradeType 6 goes
    // to "6", tradeIndex 7 to "7"), so two swapped columns show up at once.
    auto t = std::make_shared<quoter::TransactionData>(time);
    t->price = price;
    t->volume = volume;
    t->amount = 1;  // not sent
    t->tradeIndex = 7;
    t->buyNo = 3;
    t->sellNo = 4;
    t->tradeType = 6;
    t->tradeFlag = 5;
    t->extraInteger = 8;
    return t;
}

TEST(TransactionColumns, KeysTimesPricesAndVolumes) {
    bson::BSONObj inner;
    const Columns c = encodeAndDecode(
        1801,
        {trade(61523, 10.005, 300), nullptr, trade(-1500, 10.004, 250), trade(0, 0, 0),
         trade(1000, 1, -200)},
        &inner);
    // Pins the written order as well as the names: "6" comes before "5".
    EXPECT_EQ(keysOf(inner), (std::vector<std::string>{"SIZE", "G", "0", "1", "3", "4", "6", "5",
                                                       "7", "MS", "Q"}));
    EXPECT_EQ(inner["SIZE"].Int(), 4);
    // Seconds and milliseconds are both truncated toward zero and keep the sign of the time: -1500
    // ms splits into -1 and -500, so G * 1000 + MS gives the time back.
    EXPECT_EQ(c.at("G"), (std::vector<int64_t>{61, -1, 0, 1}));
    EXPECT_EQ(c.at("MS"), (std::vector<int64_t>{523, -500, 0, 0}));
    EXPECT_EQ(c.at("0"), (std::vector<int64_t>{1001, 1000, 0, 100}))
        << "10.005 / 0.01 lies just above 1000.5";
    // Whole hundreds are divided by 100, so 300 gives 3. A volume of 250 is not a whole number of
    // hundreds and is sent undivided with its sign turned, as -250. The input -200 is divided like
    // 300 and gives -2.
    EXPECT_EQ(c.at("1"), (std::vector<int64_t>{3, -250, 0, -2}));
    EXPECT_EQ(c.at("3"), (std::vector<int64_t>(4, 3)));
    EXPECT_EQ(c.at("4"), (std::vector<int64_t>(4, 4)));
    EXPECT_EQ(c.at("5"), (std::vector<int64_t>(4, 5)));
    EXPECT_EQ(c.at("6"), (std::vector<int64_t>(4, 6)));
    EXPECT_EQ(c.at("7"), (std::vector<int64_t>(4, 7)));
    EXPECT_EQ(c.at("Q"), (std::vector<int64_t>(4, 8)));
    // The volume, type and flag columns are written plain; the other data columns are delta coded.
    const std::map<std::string, bool> delta = {{"G", true},  {"0", true},  {"1", false},
                                               {"3", true},  {"4", true},  {"6", false},
                                               {"5", false}, {"7", true},  {"MS", true},
                                               {"Q", true}};
    for (const auto& [key, coded] : delta) {
        EXPECT_EQ(isDeltaCoded(inner[key]), coded) << key;
    }
}

TEST(TransactionColumns, NegativeVolumesWarnOncePerSeries) {
    // Has to exist before the encoding, since it collects the lines logged while it is in place.
    utils::ScopedLogCapture capture;
    encodeAndDecode(1801, {trade(0, 1, -200), trade(1, 1, -7), trade(2, 1, 100)});
    const auto lines = capture.matching("negative volumes");
    // Two of the three volumes are negative, yet one line reports them together with their count
    // and the kind.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, utils::LOG_WARN);
    EXPECT_NE(lines[0].text.find("metaId 1801"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(" 2 negative"), std::string::npos) << lines[0].text;
    // Without this the warning of the first series would still be found by the check after the
    // second.
    capture.clear();
    encodeAndDecode(1801, {trade(0, 1, 200)});
    EXPECT_TRUE(capture.matching("negative volumes").empty());
}

TEST(OrderColumns, KeysAndValues) {
    auto o = std::make_shared<quoter::OrderData>(61523);
    o->price = 10.005;
    o->volume = 250;
    // Larger than 32 bits can hold, so a column that narrowed the number would fail the
    // comparison.
    o->entrustNo = 9000000001;
    o->entrustType = 2;
    o->entrustDirection = -1;
    o->extraInteger = 42;
    bson::BSONObj inner;
    const Columns c = encodeAndDecode(1802, {o}, &inner);
    EXPECT_EQ(keysOf(inner),
              (std::vector<std::string>{"SIZE", "G", "0", "1", "2", "3", "4", "MS", "Q"}));
    EXPECT_EQ(c.at("G"), std::vector<int64_t>{61});
    EXPECT_EQ(c.at("MS"), std::vector<int64_t>{523});
    EXPECT_EQ(c.at("0"), std::vector<int64_t>{1001});
    // The volume follows the same rule as for trades: 250 is no whole number of hundreds and
    // travels as -250.
    EXPECT_EQ(c.at("1"), std::vector<int64_t>{-250});
    EXPECT_EQ(c.at("2"), std::vector<int64_t>{9000000001});
    EXPECT_EQ(c.at("3"), std::vector<int64_t>{2});
    EXPECT_EQ(c.at("4"), std::vector<int64_t>{-1});
    EXPECT_EQ(c.at("Q"), std::vector<int64_t>{42});
    for (const char* plain : {"1", "3", "4"}) EXPECT_FALSE(isDeltaCoded(inner[plain])) << plain;
}

TEST(Kind1812Columns, MillisecondTimesAndTwoTrailingIntegers) {
    auto o = std::make_shared<quoter::Kind1812Data>(61523);
    o->price = 3.1;
    o->volume = 1200;
    o->entrustNo = 5;
    o->entrustType = 1;
    o->entrustDirection = 2;
    o->extraInteger = 6;
    o->extraInteger2 = 7;
    bson::BSONObj inner;
    const Columns c = encodeAndDecode(1812, {o}, &inner);
    // There is no "MS" column because "G" keeps the time in full milliseconds, 61523 instead of
    // the 61 seconds of kind 1802. The second extra integer gets its own key "t" at the end.
    EXPECT_EQ(keysOf(inner),
              (std::vector<std::string>{"SIZE", "G", "0", "1", "2", "3", "4", "Q", "t"}));
    EXPECT_EQ(c.at("G"), std::vector<int64_t>{61523});
    EXPECT_EQ(c.at("0"), std::vector<int64_t>{310});
    EXPECT_EQ(c.at("1"), std::vector<int64_t>{12});
    EXPECT_EQ(c.at("Q"), std::vector<int64_t>{6});
    EXPECT_EQ(c.at("t"), std::vector<int64_t>{7});
}

}  // namespace
}  // namespace p4delta
