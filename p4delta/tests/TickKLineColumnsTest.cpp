/*
 * Checks the column layouts of ticks and K-line bars value by value. Sample records with known
 * fields are encoded, through encodeQuoteColumns or directly through encodeTickColumns and
 * encodeKLineColumns, then inflated and compared as Int64 blocks. Several columns are derived and
 * depend on others: an average price goes with a remainder, and prices are stored as steps from
 * another price, so the tests fix the exact arithmetic a reader has to reverse. Empty series, null
 * slots and records of a wrong class are covered too.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ColumnReading.h"
#include "p4delta/BlockEncoder.h"
#include "p4delta/BlockError.h"
#include "p4delta/BlockKind.h"
#include "p4delta/ColumnEncoders.h"
#include "p4delta/QuoteColumns.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

using testing::blockColumnsOfEnvelope;
using testing::isDeltaCoded;
using testing::keysOf;
using testing::numberedKeys;
using Columns = std::map<std::string, std::vector<int64_t>>;

// A tick with every column's source set: a volume above 2^32, an unset settlement price, empty
// and half-empty depth levels.
std::shared_ptr<quoter::QuoterAllData> busyTick() {
    auto t = std::make_shared<quoter::QuoterAllData>(1700000000123);
    t->lastPrice = 10.00;
    t->open = 9.90;
    t->high = 10.10;
    t->low = 9.80;
    t->lastClose = 9.95;
    t->amount = 123456.78;
    // The low 32 bits are 1000 and differ from the whole. Column 3 and the average price use the
    // low part, the remainder in column 27 the whole volume.
    t->volume = 4294967296 + 1000;
    t->pvolume = 777;
    t->extraVolume = 55;
    t->stockStatus = 3;
    t->openInt = -4;
    t->transactionNum = 99;
    t->lastSettlementPrice = 9.5;
    // Marks the settlement price as unset. Column 13 must turn it into 0, whereas the same value
    // in lastPrice is clamped to the largest integer.
    t->settlementPrice = DBL_MAX;
    t->pe = 12.25;
    // The levels cover four cases: price and volume both set, volume without price (bid 2, ask 4),
    // price without volume (bid 4) and neither (bid 3, ask 2).
    const double bids[5] = {9.99, 9.97, 0, 0, 9.90};
    const int64_t bidVols[5] = {10, 20, 3, 0, 0};
    const double asks[5] = {10.01, 10.02, 0, 10.05, 0};
    const int64_t askVols[5] = {100, 200, 0, 400, 300};
    for (int k = 0; k < 5; ++k) {
        t->bidPrice[k] = bids[k];
        t->bidVol[k] = bidVols[k];
        t->askPrice[k] = asks[k];
        t->askVol[k] = askVols[k];
    }
    t->extra1 = 1.23;
    t->extra2 = 4.56;
    t->extra3 = -7;
    t->extra4 = 0.1234;
    t->extra6 = 7.89;
    return t;
}

// No volume, a set settlement price, a negative time; all levels empty.
std::shared_ptr<quoter::QuoterAllData> quietTick() {
    auto t = std::make_shared<quoter::QuoterAllData>(-1500);
    t->lastPrice = 10.02;
    // An amount without volume: the average must become 0 without a division by zero, and the
    // whole amount is left to the remainder column.
    t->amount = 50.0;
    t->settlementPrice = 10.0;
    return t;
}

class TickColumns : public ::testing::Test {
protected:
    // Runs anew before each test of the fixture. The null slot sits in the middle, so the quiet
    // tick moves up to become the second value of each per-record column.
    void SetUp() override {
        options.priceTick = 0.01;
        options.pricePrecision = 3;
        result = encodeQuoteColumns("SH", "600000", 3000, {busyTick(), nullptr, quietTick()},
                                    options);
        inner = inflateColumns(result);
        columns = testing::blockColumnsOf(inner, BlockKind::Int64);
    }
    std::vector<int64_t> column(int k) const { return columns.at(std::to_string(k)); }

    ColumnOptions options;
    bson::BSONObj result, inner;
    Columns columns;
};

TEST_F(TickColumns, EnvelopeAndColumnOrder) {
    EXPECT_EQ(keysOf(result),
              (std::vector<std::string>{"B", "T", "HIS", "DV", "DT", "PT", "CP"}));
    EXPECT_EQ(result["DT"].Long(), 3) << "DT counts the list, the null slot too";
    EXPECT_DOUBLE_EQ(result["PT"].Double(), 0.01);
    EXPECT_EQ(result["CP"].Int(), 3);
    EXPECT_EQ(keysOf(inner), numberedKeys("L", 37));
    EXPECT_EQ(inner["L"].Int(), 2) << "the null slot is skipped";
    // Column 25 holds the price steps between depth levels, which are differences already, and is
    // stored plain.
    for (int k = 0; k < 37; ++k) {
        EXPECT_EQ(isDeltaCoded(inner[std::to_string(k)]), k != 25) << "column " << k;
    }
}

struct ColumnCase {
    int column;
    std::vector<int64_t> values;
    const char* why;
};

// Columns 0 and 26 restore the time together, since both parts keep its sign: -1 * 1000 - 500 =
// -1500. The volumes of bid and ask alternate by level from column 15 on, so bidVol[2] is in
// column 19 and askVol[4] in column 24.
TEST_F(TickColumns, ValuesPerColumn) {
    // Columns 4 and 27 belong together. The average is 123456.78 / 1000 / 0.01 = 12345.678,
    // rounded to 12346. The remainder is the amount in ticks less average times full volume:
    // 12345678 - 12346 * 4294968296 = -53025666236738. Adding the product back gives the exact
    // amount, so the average may be rounded and even rest on the low volume, as long as the reader
    // multiplies by the full one.
    const ColumnCase cases[] = {
        {0, {1700000000, -1}, "seconds, truncated toward zero"},
        {1, {0, 0}, "always zero"},
        {2, {1000, 1002}, "last price in ticks"},
        {3, {1000, 0}, "the low 32 bits of the volume only"},
        {4, {12346, 0}, "amount / low volume / tick, 0 without volume"},
        {5, {-4, 0}, "openInt"},
        {6, {950, 0}, "last settlement in ticks"},
        {7, {99, 0}, "transactionNum raw"},
        {8, {1225, 0}, "pe x 100"},
        {9, {1225, 0}, "pe in ticks"},
        {10, {990, 0}, "open"},
        {11, {1010, 0}, "high"},
        {12, {980, 0}, "low"},
        {13, {0, 1000}, "an unset settlement price gives 0"},
        {14, {995, 0}, "last close"},
        {15, {10, 0}, "bidVol[0]"},
        {16, {100, 0}, "askVol[0]"},
        {19, {3, 0}, "bidVol[2]"},
        {24, {300, 0}, "askVol[4]"},
        {26, {123, -500}, "millisecond remainder with the time's sign"},
        {27, {-53025666236738, 5000},
         "rounded amount less the average times the full 64-bit volume"},
        {28, {123, 0}, "extra 1 in ticks"},
        {29, {-7, 0}, "extra 3 raw"},
        {30, {456, 0}, "extra 2 in ticks"},
        {31, {123, 0}, "extra 4 in precision units of 0.001"},
        {32, {12250, 0}, "pe in precision units"},
        {33, {777, 0}, "pvolume"},
        {34, {3, 0}, "stockStatus"},
        {35, {55, 0}, "the volume figure after pvolume"},
        {36, {789, 0}, "extra 6 in ticks"},
    };
    for (const ColumnCase& c : cases) {
        EXPECT_EQ(column(c.column), c.values) << "column " << c.column << ": " << c.why;
    }
}

// Bid steps, then ask steps, per record: a level is measured from the recorded price of the level
// above it (the last price for level 0), also when that level was empty; a level with neither
// price nor volume gives 0.
TEST_F(TickColumns, PriceSteps) {
    // Bids count downward and asks upward from the last price of 1000, so an ordinary book gives
    // small positive steps. Bids: 1000 - 999 = 1, 999 - 997 = 2, then 997 - 0 = 997 for the level
    // with volume but no price, 0 for the empty one, and 0 - 990 = -990. Asks: 1, 1, 0 for the
    // empty level, 1005 - 0 = 1005, and 0 - 1005 = -1005. Recording the 0 of an empty level
    // matters, because a reader rebuilds the next price from it.
    const std::vector<int64_t> steps = column(25);
    ASSERT_EQ(steps.size(), 20u);
    EXPECT_EQ(std::vector<int64_t>(steps.begin(), steps.begin() + 5),
              (std::vector<int64_t>{1, 2, 997, 0, -990}));
    EXPECT_EQ(std::vector<int64_t>(steps.begin() + 5, steps.begin() + 10),
              (std::vector<int64_t>{1, 1, 0, 1005, -1005}));
    // The quiet tick's levels are all empty, so its ten steps are 0 although its last price is
    // 1002.
    EXPECT_EQ(std::vector<int64_t>(steps.begin() + 10, steps.end()), std::vector<int64_t>(10, 0));
}

// Converting a double outside the range of a 64-bit integer is undefined in C++, so such prices
// have to be clamped before the conversion, by sign to the largest or the smallest value.
TEST(TickColumnsEdges, UnrepresentablePricesSaturate) {
    auto t = std::make_shared<quoter::QuoterAllData>(0);
    t->lastPrice = DBL_MAX;
    t->open = -DBL_MAX;
    ColumnOptions options;
    const Columns columns = blockColumnsOfEnvelope(
        encodeTickColumns("SH", "600000", {t}, options), BlockKind::Int64);
    EXPECT_EQ(columns.at("2"), std::vector<int64_t>{INT64_MAX});
    EXPECT_EQ(columns.at("10"), std::vector<int64_t>{INT64_MIN});
}

// Every column of a series of many records reads back as its records' values and is the very block
// the block encoder writes for those values: counts around the 64-value chunks, and values past
// 32 bits arriving mid-series.
TEST(TickColumnsEdges, LongSeriesAreTheBlocksOfTheirWholeColumns) {
    // 64 records fill one chunk exactly, 65 start a second one with a single value, and 1000 make
    // fifteen full chunks and a rest of 40.
    for (const size_t count : {size_t{64}, size_t{65}, size_t{1000}}) {
        SCOPED_TRACE(count);
        quoter::QuoterRecords records;
        std::vector<int64_t> seconds, volumes, pvolumes, bidVolumes;
        for (size_t i = 0; i < count; ++i) {
            auto t = busyTick();
            t->time = 1700000000000 + 3000 * static_cast<int64_t>(i);
            t->lastPrice = 10.0 + static_cast<double>(i % 17) * 0.01;
            // Stays far below 2^32 (at most 1000 + 37 * 999 = 37963), so column 3, which keeps the
            // low 32 bits, can be compared with the whole volume.
            t->volume = 1000 + 37 * static_cast<int64_t>(i);
            // Values of at most 8 jump to more than 5 * 2^40 past the middle, so a width chosen
            // from the early values would not hold the late ones.
            t->pvolume = i > count / 2 ? (int64_t{5} << 40) + static_cast<int64_t>(i) : static_cast<int64_t>(i % 9);
            // Mixes signs and growing sizes: multiples of three are negative, the others are
            // squares.
            t->bidVol[0] = i % 3 == 0 ? -static_cast<int64_t>(i) : static_cast<int64_t>(i * i);
            seconds.push_back(t->time / 1000);
            volumes.push_back(t->volume);
            pvolumes.push_back(t->pvolume);
            bidVolumes.push_back(t->bidVol[0]);
            records.push_back(t);
        }
        ColumnOptions options;
        options.priceTick = 0.01;
        const bson::BSONObj inner = inflateColumns(encodeTickColumns("SH", "600000", records, options));
        const Columns columns = testing::blockColumnsOf(inner, BlockKind::Int64);
        EXPECT_EQ(columns.at("0"), seconds);
        EXPECT_EQ(columns.at("3"), volumes);
        EXPECT_EQ(columns.at("33"), pvolumes);
        EXPECT_EQ(columns.at("15"), bidVolumes);
        ASSERT_EQ(columns.at("25").size(), 10 * count);
        // Encodes the decoded values again in a single call and compares the bytes. The coding is
        // taken from the stored block, so both sides use the same one, and a column built up chunk
        // by chunk must equal the block made in one go.
        for (const auto& [key, values] : columns) {
            int length = 0;
            const char* stored = inner[key].binData(length);
            // blockBound gives room for the largest possible block; written then tells how much
            // was used, and that part alone is compared.
            std::vector<uint8_t> block(blockBound(BlockKind::Int64, static_cast<int32_t>(values.size())));
            int32_t written = 0;
            ASSERT_EQ(encodeInt64Block(values.data(), static_cast<int32_t>(values.size()), 0.2f, block.data(),
                                       &written, isDeltaCoded(inner[key]) ? 1 : 0),
                      0);
            EXPECT_EQ(std::string(stored, static_cast<size_t>(length)),
                      std::string(block.begin(), block.begin() + written))
                << "column " << key;
        }
    }
}

TEST(TickColumnsEdges, EmptySeriesIsTheEmptyDocument) {
    // Three kinds of empty are kept apart. No slots at all give an empty document from
    // encodeTickColumns, null slots alone give an envelope with L 0, and an empty list sent
    // through encodeQuoteColumns gives a document of just PT and CP.
    ColumnOptions options;
    EXPECT_TRUE(encodeTickColumns("SH", "600000", {}, options).isEmpty());
    EXPECT_EQ(inflateColumns(encodeTickColumns("SH", "600000", {nullptr}, options))["L"].Int(), 0)
        << "a list of null slots is no empty list: its envelope counts no record";
    const bson::BSONObj viaDispatcher = encodeQuoteColumns("SH", "600000", 3000, {}, options);
    EXPECT_EQ(keysOf(viaDispatcher), (std::vector<std::string>{"PT", "CP"}));
}

// The series holds pointers to the base class, so the encoder has to check the class of a record:
// reading a K-line as a tick would be undefined behaviour. The message names the record's position
// in the list.
TEST(TickColumnsEdges, RecordOfAnotherKindIsRefused) {
    ColumnOptions options;
    try {
        encodeTickColumns("SH", "600000", {std::make_shared<quoter::KLineData>(0)}, options);
        FAIL() << "a K-line read as a tick";
    } catch (const utils::KDError& e) {
        EXPECT_EQ(e.errorID(), kErrorRecordKind);
        EXPECT_EQ(e.errorMsg(), "record 0 of the series is not a quoter::QuoterAllData");
    }
}

// A tick of a class derived from the tick record: read as the tick it is.
struct AnnotatedTick : quoter::QuoterAllData {
    // Copies the whole tick, so the new record differs from its source just by its class and the
    // added field.
    explicit AnnotatedTick(const quoter::QuoterAllData& tick) : quoter::QuoterAllData(tick) {}
    int64_t annotation = 99;
};

// Records 0, 3 and 6 are replaced by derived copies, covering quiet and busy ticks, and the rest
// are shared between the two lists. The documents must match byte for byte, so the class check has
// to accept derived classes and the added field must leave no trace.
TEST(TickColumnsEdges, RecordsOfADerivedClassEncodeAsTicks) {
    ColumnOptions options;
    quoter::QuoterRecords plain, derived;
    for (int i = 0; i < 9; ++i) {
        const auto tick = i % 2 ? busyTick() : quietTick();
        plain.push_back(tick);
        derived.push_back(i % 3 ? std::shared_ptr<quoter::QuoterBase>(tick) : std::make_shared<AnnotatedTick>(*tick));
    }
    const bson::BSONObj expected = encodeTickColumns("SH", "600000", plain, options);
    const bson::BSONObj actual = encodeTickColumns("SH", "600000", derived, options);
    EXPECT_EQ(std::string(actual.objdata(), actual.objsize()), std::string(expected.objdata(), expected.objsize()));

    // Another kind further on is refused by its position.
    derived.insert(derived.begin() + 7, std::make_shared<quoter::KLineData>(0));
    // Seven good ticks, three of them derived, come before the K-line, so the check must go on
    // through the list and count positions from 0.
    try {
        encodeTickColumns("SH", "600000", derived, options);
        FAIL() << "a K-line read as a tick";
    } catch (const utils::KDError& e) {
        EXPECT_EQ(e.errorMsg(), "record 7 of the series is not a quoter::QuoterAllData");
    }
}

std::shared_ptr<quoter::KLineData> tradedBar() {
    auto b = std::make_shared<quoter::KLineData>(1700000060000);
    b->open = 10.00;
    b->high = 10.20;
    b->low = 9.90;
    b->close = 10.10;
    // 15123 / 1500 is 10.082, which lies between two ticks of 0.01, so the average is rounded and
    // leaves a remainder.
    b->volume = 1500;
    b->amount = 15123.0;
    b->openInterest = 321;
    b->preClose = 9.95;
    b->extra0 = 99;  // not encoded
    b->extra1 = 1.5;
    b->extra2 = -0.25;
    return b;
}

std::shared_ptr<quoter::KLineData> suspendedBar() {
    auto b = std::make_shared<quoter::KLineData>(1700000120000);
    b->open = b->high = b->low = b->close = 10.10;
    // An amount without volume, and no preClose: both show what the derived columns give when an
    // input is 0.
    b->amount = 10;
    b->suspendFlag = 1;
    return b;
}

TEST(KLineColumns, ValuesPerColumn) {
    ColumnOptions options;
    const bson::BSONObj result =
        encodeQuoteColumns("SH", "600000", 3001, {tradedBar(), suspendedBar()}, options);
    const bson::BSONObj inner = inflateColumns(result);
    EXPECT_EQ(keysOf(inner), numberedKeys("L", 13));
    EXPECT_EQ(inner["L"].Int(), 2);
    for (int k = 0; k < 13; ++k) {
        // Column 3 holds the distances of open, high and close from the low and is the one stored
        // plain.
        EXPECT_EQ(isDeltaCoded(inner[std::to_string(k)]), k != 3) << "column " << k;
    }
    const Columns c = testing::blockColumnsOf(inner, BlockKind::Int64);
    EXPECT_EQ(c.at("0"), (std::vector<int64_t>{1700000060, 1700000120}));
    EXPECT_EQ(c.at("1"), (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(c.at("2"), (std::vector<int64_t>{990, 1010}));
    // The low in column 2 is the base: 1000 - 990 = 10, 1020 - 990 = 30 and 1010 - 990 = 20. The
    // suspended bar has one price throughout, so its three distances are 0. A reader needs column
    // 2 first to get the prices back.
    EXPECT_EQ(c.at("3"), (std::vector<int64_t>{10, 30, 20, 0, 0, 0})) << "three per bar";
    EXPECT_EQ(c.at("4"), (std::vector<int64_t>{1500, 0}));
    EXPECT_EQ(c.at("5"), (std::vector<int64_t>{1008, 0})) << "no average without volume";
    EXPECT_EQ(c.at("6"), (std::vector<int64_t>{321, 0}));
    EXPECT_EQ(c.at("7"), (std::vector<int64_t>{0, 0}));
    // 1512300 ticks of amount less 1008 * 1500 = 1512000 leaves 300. Unlike for ticks, a bar
    // without volume gives 0 here, so its amount of 10 is not kept in this column.
    EXPECT_EQ(c.at("8"), (std::vector<int64_t>{300, 0})) << "no remainder without volume";
    // preClose is also measured from the low: 995 - 990 = 5. The suspended bar has a preClose of
    // 0, which gives 0 - 1010 = -1010.
    EXPECT_EQ(c.at("9"), (std::vector<int64_t>{5, -1010}));
    EXPECT_EQ(c.at("10"), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(c.at("11"), (std::vector<int64_t>{150, 0}));
    EXPECT_EQ(c.at("12"), (std::vector<int64_t>{-25, 0}));
}

// A precision of 5 replaces the tick of 0.01 by 0.00001. The call writes the new tick back to the
// options and into PT, so both name the unit the prices are really in.
TEST(KLineColumns, Kind4011UsesThePrecisionUnitAsTick) {
    ColumnOptions options;
    options.priceTick = 0.01;
    options.pricePrecision = 5;
    const bson::BSONObj result = encodeQuoteColumns("SH", "600000", 4011, {tradedBar()}, options);
    EXPECT_DOUBLE_EQ(options.priceTick, 0.00001);
    EXPECT_DOUBLE_EQ(result["PT"].Double(), 0.00001);
    const Columns c = blockColumnsOfEnvelope(result, BlockKind::Int64);
    EXPECT_EQ(c.at("2"), std::vector<int64_t>{990000});
    EXPECT_EQ(c.at("3"), (std::vector<int64_t>{10000, 30000, 20000}));
    EXPECT_EQ(c.at("5"), std::vector<int64_t>{1008200});
    // The finer tick holds the average of 10.082 exactly: 1512300000 - 1008200 * 1500 = 0, where a
    // tick of 0.01 left 300.
    EXPECT_EQ(c.at("8"), std::vector<int64_t>{0});
}

// As with ticks, calling the encoder directly with no slots gives no envelope.
TEST(KLineColumns, EmptySeriesIsTheEmptyDocument) {
    ColumnOptions options;
    EXPECT_TRUE(encodeKLineColumns("SH", "600000", {}, options).isEmpty());
}

}  // namespace
}  // namespace p4delta
