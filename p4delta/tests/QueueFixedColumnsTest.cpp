/*
 * Checks the integer columns that quote records become, both for kinds that hold lists of varying
 * length and for kinds with a fixed set of fields. A test builds records, has
 * testing::encodeSeries or encodeQuoteColumns encode them under a kind number, and compares the
 * keys, values and delta flags of the inflated blocks. The BlockKind handed along names the format
 * in which the blocks are expected. Prices come out as whole ticks and times mostly as whole
 * seconds, and a null record adds nothing to the columns.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ColumnReading.h"
#include "p4delta/QuoteColumns.h"
#include "quoter/Kind1820Data.h"
#include "quoter/Kind2016Data.h"
#include "quoter/Kind2017Data.h"
#include "quoter/Kind2018Data.h"
#include "quoter/Kind2020Data.h"
#include "quoter/Kind2026Data.h"
#include "quoter/Kind2032Data.h"
#include "quoter/Kind3010Data.h"
#include "quoter/LevelOrderData.h"
#include "quoter/SgtHgtMoneyFlowInfoData.h"

namespace p4delta {
namespace {

using testing::blockColumnsOf;
using testing::isDeltaCoded;
using testing::keysOf;
using Columns = std::map<std::string, std::vector<int64_t>>;

// ---- 1804: order queues ----

std::shared_ptr<quoter::LevelOrderData> queue(int64_t time, std::vector<int32_t> bids,
                                              std::vector<int32_t> offers) {
    // The prices and numbers are the same for all queues, so a test varies just the time and the
    // two volume lists, either of which may be empty.
    auto q = std::make_shared<quoter::LevelOrderData>(time);
    q->bidLevelPrice = 9.99;
    q->bidLevelVolume = std::move(bids);
    q->offerLevelPrice = 10.01;
    q->offerLevelVolume = std::move(offers);
    q->bidLevelNumber = 12;
    q->offLevelNumber = 34;
    return q;
}

// Lists do not fit a column of one value per record, so the volumes of the records are joined end
// to end, and BL and OL keep the lengths that cut them apart again. Here BL {2, 1} splits {100,
// 200, 300} into {100, 200} and {300}, while OL {1, 0} gives the 5 to the first record and nothing
// to the second.
TEST(OrderQueueColumns, ListsFlattenWithTheirLengths) {
    const testing::EncodedSeries e = testing::encodeSeries(1804, {queue(1000, {100, 200}, {5}), queue(2000, {300}, {})},
                             BlockKind::Int64);
    // The comparison is sensitive to order: the lengths must come ahead of the value blocks.
    EXPECT_EQ(keysOf(e.inner), (std::vector<std::string>{"SIZE", "G", "BL", "OL", "0", "1", "2",
                                                         "3", "4", "5"}));
    EXPECT_EQ(e.columns.at("G"), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(e.columns.at("BL"), (std::vector<int64_t>{2, 1}));
    EXPECT_EQ(e.columns.at("OL"), (std::vector<int64_t>{1, 0}));
    // With a tick of 0.01, 9.99 is 999 and 10.01 is 1001. The price is written for a record even
    // where its volume list is empty, as for the offers of the second queue.
    EXPECT_EQ(e.columns.at("0"), (std::vector<int64_t>{999, 999}));
    EXPECT_EQ(e.columns.at("1"), (std::vector<int64_t>{100, 200, 300}));
    EXPECT_EQ(e.columns.at("2"), (std::vector<int64_t>{1001, 1001}));
    EXPECT_EQ(e.columns.at("3"), (std::vector<int64_t>{5}));
    EXPECT_EQ(e.columns.at("4"), (std::vector<int64_t>{12, 12}));
    EXPECT_EQ(e.columns.at("5"), (std::vector<int64_t>{34, 34}));
    // The joined volumes are stored as plain values, the lengths as differences.
    EXPECT_FALSE(isDeltaCoded(e.inner["1"]));
    EXPECT_FALSE(isDeltaCoded(e.inner["3"]));
    EXPECT_TRUE(isDeltaCoded(e.inner["BL"]));
}

// When the joined list is empty, its key is missing instead of holding a block of no values. A
// reader must take a missing "1" as no volumes, which agrees with BL {0, 0}. The null slot leaves
// no gap: "3" joins {7} and {8, 9} straight across it, and SIZE is 2.
TEST(OrderQueueColumns, NoBidVolumesLeavesOutTheirBlock) {
    const testing::EncodedSeries e = testing::encodeSeries(1804, {queue(1000, {}, {7}), nullptr, queue(2000, {}, {8, 9})},
                             BlockKind::Int64);
    EXPECT_EQ(keysOf(e.inner),
              (std::vector<std::string>{"SIZE", "G", "BL", "OL", "0", "2", "3", "4", "5"}));
    EXPECT_EQ(e.inner["SIZE"].Int(), 2);
    EXPECT_EQ(e.columns.at("BL"), (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(e.columns.at("3"), (std::vector<int64_t>{7, 8, 9}));
}

// ---- 1820: bid and ask level lists ----

quoter::Kind1820Entry entry(int32_t head, double price, std::vector<int32_t> items) {
    quoter::Kind1820Entry e;
    e.head = head;
    e.price = price;
    e.items = std::move(items);
    return e;
}

// A record nests lists two deep, entries in a record and items in an entry, so its columns need
// two layers of counts.
std::shared_ptr<quoter::Kind1820Data> levels(int64_t time, std::vector<quoter::Kind1820Entry> bids,
                                             std::vector<quoter::Kind1820Entry> asks) {
    auto r = std::make_shared<quoter::Kind1820Data>(time);
    r->bidLevels = std::move(bids);
    r->askLevels = std::move(asks);
    return r;
}

// Both layers of counts are needed to undo the nesting. For the bids, "1" {2, 1} gives two entries
// to the first record and one to the second; "5" {2, 0, 1} then deals out the joined items {7, 8,
// 6} as {7, 8}, none and {6}. The asks work alike through "2", "9" and "10": one entry with the
// item 9 in the first record, none in the second.
TEST(BidAskLevelColumns, EntriesAndItemsFlatten) {
    const testing::EncodedSeries e = testing::encodeSeries(
        1820,
        {levels(1500, {entry(1, 10.0, {7, 8}), entry(2, 9.99, {})}, {entry(3, 10.01, {9})}),
         levels(2500, {entry(4, 9.98, {6})}, {})},
        BlockKind::Int32);
    EXPECT_EQ(keysOf(e.inner),
              (std::vector<std::string>{"SIZE", "BG", "AG", "BID", "AID", "G", "1", "2", "3", "4",
                                        "5", "6", "7", "8", "9", "10"}));
    // BG and AG total the entries, BID and AID the items, over all records. That BG and BID are
    // both 3 comes from the data chosen; the next test tells them apart.
    EXPECT_EQ(e.inner["SIZE"].Int(), 2);
    EXPECT_EQ(e.inner["BG"].Int(), 3);
    EXPECT_EQ(e.inner["AG"].Int(), 1);
    EXPECT_EQ(e.inner["BID"].Int(), 3);
    EXPECT_EQ(e.inner["AID"].Int(), 1);
    const std::map<std::string, std::vector<int64_t>> expected = {
        {"G", {1, 2}},           {"1", {2, 1}},      {"2", {1, 0}},
        {"3", {1, 2, 4}},        {"4", {1000, 999, 998}}, {"5", {2, 0, 1}},
        {"6", {7, 8, 6}},        {"7", {3}},         {"8", {1001}},
        {"9", {1}},              {"10", {9}},
    };
    for (const auto& [key, values] : expected) {
        EXPECT_EQ(e.columns.at(key), values) << key;
        // Times, entries per record and prices are stored as differences. Heads, item counts and
        // items are plain, so the two layers of counts differ in their coding.
        const bool delta = key == "G" || key == "1" || key == "2" || key == "4" || key == "8";
        EXPECT_EQ(isDeltaCoded(e.inner[key]), delta) << key;
    }
}

// The four blocks of a side are written or left out together, and its item total decides. A reader
// must therefore look at BID and AID before it asks for those blocks; a nonzero BG does not
// promise that they exist.
TEST(BidAskLevelColumns, BlocksFollowTheItemTotalsNotTheEntries) {
    // No lists at all: the totals are 0 and only the per-record blocks follow.
    const testing::EncodedSeries empty = testing::encodeSeries(1820, {levels(1000, {}, {}), levels(2000, {}, {})},
                                 BlockKind::Int32);
    EXPECT_EQ(keysOf(empty.inner),
              (std::vector<std::string>{"SIZE", "BG", "AG", "BID", "AID", "G", "1", "2"}));
    EXPECT_EQ(empty.inner["SIZE"].Int(), 2);
    for (const char* total : {"BG", "AG", "BID", "AID"}) {
        EXPECT_EQ(empty.inner[total].Int(), 0) << total;
    }
    // Bid entries without items: BG counts them, BID is 0, and none of "3".."6" is written.
    const testing::EncodedSeries itemless = testing::encodeSeries(
        1820, {levels(1000, {entry(1, 10.0, {}), entry(2, 9.9, {})}, {entry(3, 10.1, {4})})},
        BlockKind::Int32);
    EXPECT_EQ(itemless.inner["BG"].Int(), 2);
    EXPECT_EQ(itemless.inner["BID"].Int(), 0);
    // The ask side has one entry with one item, so "7" to "10" are there although the bid blocks
    // are not: the sides are decided separately.
    EXPECT_EQ(keysOf(itemless.inner),
              (std::vector<std::string>{"SIZE", "BG", "AG", "BID", "AID", "G", "1", "2", "7", "8",
                                        "9", "10"}));
}

// The columns of one series can differ widely in length: "G" holds 5001 values and "6" a single
// one. Room for a block has to follow that column's own count, since a size taken from the items
// would be far too small for the per-record columns.
TEST(BidAskLevelColumns, ManyRecordsWithFewItems) {
    quoter::QuoterRecords records;
    for (int i = 0; i < 5000; ++i) {
        records.push_back(levels(i * 1000, {}, {}));
    }
    records.push_back(levels(9000000, {entry(1, 1.0, {5})}, {}));
    const testing::EncodedSeries e = testing::encodeSeries(1820, records, BlockKind::Int32);
    EXPECT_EQ(e.columns.at("G").size(), 5001u);
    EXPECT_EQ(e.columns.at("6"), std::vector<int64_t>{5});
}

// ---- fixed-field kinds ----

TEST(FixedFieldColumns, Kind2026PricesRelativeToTheThird) {
    // Prices 1, 2 and 4 are stored as distances from the third. That one is 990 ticks, so 10.00
    // gives 1000 - 990 = 10, 10.30 gives 40 and 10.10 gives 20. The third stays whole in "2", as
    // the others cannot be restored without it. The time of -1500 ms becomes second -1, not -2.
    auto r = std::make_shared<quoter::Kind2026Data>(-1500);
    r->price1 = 10.00;
    r->price2 = 10.30;
    r->price3 = 9.90;
    r->price4 = 10.10;
    const testing::EncodedSeries e = testing::encodeSeries(2026, {r}, BlockKind::Int32);
    EXPECT_EQ(keysOf(e.inner), (std::vector<std::string>{"SIZE", "G", "0", "1", "2", "3", "4"}));
    const std::map<std::string, int64_t> expected = {{"G", -1}, {"0", 10}, {"1", 40},
                                                     {"2", 990}, {"3", 20}, {"4", 0}};
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(e.columns.at(key), std::vector<int64_t>{value}) << key;
        // The whole price is the one delta-coded column here; even the times are plain, unlike
        // those of 1820.
        EXPECT_EQ(isDeltaCoded(e.inner[key]), key == "2") << key;
    }
}

// This kind brings its own tick of 0.00001 and overrides the caller's 0.01. PT must report the
// tick really used, or a reader would scale the prices wrongly. At 0.01 the second price,
// -0.00002, would round to 0; here it is -2.
TEST(FixedFieldColumns, Kind2020UsesTheFixedTick) {
    auto r = std::make_shared<quoter::Kind2020Data>(61999);
    r->price1 = 1.23456;
    r->price2 = -0.00002;
    ColumnOptions options;
    options.priceTick = 0.01;
    const bson::BSONObj result = encodeQuoteColumns("SH", "600000", 2020, {r}, options);
    EXPECT_DOUBLE_EQ(result["PT"].Double(), 0.00001);
    const Columns c = testing::blockColumnsOfEnvelope(result, BlockKind::Int32);
    // 61999 ms is cut to 61 seconds, not rounded to 62.
    EXPECT_EQ(c.at("G"), std::vector<int64_t>{61});
    EXPECT_EQ(c.at("0"), std::vector<int64_t>{123456});
    EXPECT_EQ(c.at("1"), std::vector<int64_t>{-2});
}

// Two things differ from most kinds here: the time stays in milliseconds, and the decimal has a
// fixed unit of 0.0001, so 12.3456 gives 123456 where a tick of 0.01 would give 1235.
TEST(FixedFieldColumns, Kind2017DecimalInUnitsOfATenThousandth) {
    auto r = std::make_shared<quoter::Kind2017Data>(61523);
    r->decimal = 12.3456;
    r->smallInteger1 = -1;
    r->smallInteger2 = 2;
    r->smallInteger3 = 3;
    const testing::EncodedSeries e = testing::encodeSeries(2017, {r}, BlockKind::Int64Wide);
    EXPECT_EQ(e.columns.at("G"), std::vector<int64_t>{61523}) << "milliseconds";
    EXPECT_EQ(e.columns.at("0"), std::vector<int64_t>{123456}) << "the tick does not apply";
    EXPECT_EQ(e.columns.at("1"), std::vector<int64_t>{-1});
    EXPECT_EQ(e.columns.at("3"), std::vector<int64_t>{3});
}

// The two kinds share the wide block format but not the time unit: 5000 ms is written as 5 for
// 2016, while 5001 ms stays 5001 for 2018. A reader has to choose the unit by kind.
TEST(FixedFieldColumns, Kind2016And2018WideBlocks) {
    auto a = std::make_shared<quoter::Kind2016Data>(5000);
    a->integer1 = 1;
    // Above 2^32 (4294967296), so the value would be cut if it passed through 32 bits on its way.
    // As the columns count from 0, it is found under "7".
    a->integer8 = 8000000000;
    const testing::EncodedSeries e16 = testing::encodeSeries(2016, {a}, BlockKind::Int64Wide);
    EXPECT_EQ(keysOf(e16.inner),
              (std::vector<std::string>{"SIZE", "G", "0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(e16.columns.at("G"), std::vector<int64_t>{5});
    EXPECT_EQ(e16.columns.at("0"), std::vector<int64_t>{1});
    EXPECT_EQ(e16.columns.at("7"), std::vector<int64_t>{8000000000});

    auto b = std::make_shared<quoter::Kind2018Data>(5001);
    // Prices and quantities alternate in the columns. The prices are in ticks, 1050 and 1055, and
    // the quantities are raw with their sign.
    b->price1 = 10.5;
    b->quantity1 = 300;
    b->price2 = 10.55;
    b->quantity2 = -4;
    const testing::EncodedSeries e18 = testing::encodeSeries(2018, {b}, BlockKind::Int64Wide);
    EXPECT_EQ(e18.columns.at("G"), std::vector<int64_t>{5001});
    EXPECT_EQ(e18.columns.at("0"), std::vector<int64_t>{1050});
    EXPECT_EQ(e18.columns.at("1"), std::vector<int64_t>{300});
    EXPECT_EQ(e18.columns.at("2"), std::vector<int64_t>{1055});
    EXPECT_EQ(e18.columns.at("3"), std::vector<int64_t>{-4});
}

// The columns leave the record's order. The record has eight hgt fields and then eight sgt fields;
// the columns take the buy and sell amounts of both groups first, then the net flows and balances
// of both. So "4" holds 108, the ninth field, and "8" holds 104, the fifth. With a different
// number in each field, a swapped pair shows up as two wrong values.
TEST(FixedFieldColumns, MoneyFlowColumnOrder) {
    auto r = std::make_shared<quoter::SgtHgtMoneyFlowInfoData>(3000);
    int64_t value = 100;
    for (int64_t* field : {&r->hgtNorthBuyMoney, &r->hgtNorthSellMoney, &r->hgtSouthBuyMoney,
                           &r->hgtSouthSellMoney, &r->hgtNorthNetInFlow, &r->hgtNorthBalanceByDay,
                           &r->hgtSouthNetInFlow, &r->hgtSouthBalanceByDay, &r->sgtNorthBuyMoney,
                           &r->sgtNorthSellMoney, &r->sgtSouthBuyMoney, &r->sgtSouthSellMoney,
                           &r->sgtNorthNetInFlow, &r->sgtNorthBalanceByDay,
                           &r->sgtSouthNetInFlow, &r->sgtSouthBalanceByDay}) {
        *field = value++;  // record order: 100, 101, ...
    }
    const testing::EncodedSeries e = testing::encodeSeries(3006, {r}, BlockKind::Int64Wide);
    // Past "9" the keys go on with the letters a to f, so sixteen columns still have keys of one
    // character.
    const std::vector<std::pair<const char*, int64_t>> expected = {
        {"G", 3},    {"0", 100}, {"1", 101}, {"2", 102}, {"3", 103}, {"4", 108},
        {"5", 109},  {"6", 110}, {"7", 111}, {"8", 104}, {"9", 105}, {"a", 106},
        {"b", 107},  {"c", 112}, {"d", 113}, {"e", 114}, {"f", 115}};
    // SIZE is no column and is put in front by hand. The other keys are gathered in table order,
    // so the table must list them in the order they are written.
    std::vector<std::string> keys = {"SIZE"};
    for (const auto& [key, v] : expected) {
        keys.push_back(key);
        EXPECT_EQ(e.columns.at(key), std::vector<int64_t>{v}) << key;
    }
    EXPECT_EQ(keysOf(e.inner), keys);
}

TEST(FixedFieldColumns, Kind3010KeepsItsIntegersPlain) {
    auto r = std::make_shared<quoter::Kind3010Data>(7000);
    r->price = 3.333;
    r->integer1 = -5;
    r->integer2 = 6;
    r->smallInteger = 7;
    for (const int32_t metaId : {3010, 3011}) {
        const testing::EncodedSeries e = testing::encodeSeries(metaId, {r}, BlockKind::Int64);
        EXPECT_EQ(e.columns.at("0"), std::vector<int64_t>{333}) << metaId;
        EXPECT_EQ(e.columns.at("1"), std::vector<int64_t>{-5}) << metaId;
        EXPECT_EQ(e.columns.at("3"), std::vector<int64_t>{7}) << metaId;
        for (const char* key : {"1", "2", "3"}) EXPECT_FALSE(isDeltaCoded(e.inner[key])) << key;
        for (const char* key : {"G", "0"}) EXPECT_TRUE(isDeltaCoded(e.inner[key])) << key;
    }
}

// Rounding half away from zero in ticks, truncation toward zero of times, and an empty slot that
// is skipped and not counted.
TEST(FixedFieldColumns, RoundingTimesAndEmptySlots) {
    // A tick of 1 puts the prices on the rounding edge. Rounding half to even would give 2 and -2
    // for the first two, and rounding the times downward would give -2 instead of -1.
    std::vector<std::shared_ptr<quoter::Kind2032Data>> prices;
    for (const double price : {2.5, -2.5, 2.4999}) {
        prices.push_back(std::make_shared<quoter::Kind2032Data>(-1500));
        prices.back()->price = price;
    }
    const testing::EncodedSeries e = testing::encodeSeries(2032, {prices[0], nullptr, prices[1], prices[2]}, BlockKind::Int64,
                             /*priceTick=*/1);
    // SIZE counts the records encoded, DT the slots handed in; the difference is the null slot.
    EXPECT_EQ(e.inner["SIZE"].Int(), 3);
    EXPECT_EQ(e.result["DT"].Long(), 4);
    EXPECT_EQ(e.columns.at("0"), (std::vector<int64_t>{3, -3, 2}));
    EXPECT_EQ(e.columns.at("G"), (std::vector<int64_t>{-1, -1, -1}));
}

}  // namespace
}  // namespace p4delta
