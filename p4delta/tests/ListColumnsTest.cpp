/*
 * Checks the kinds whose records hold lists of varying length: 4003 with parallel arrays, 5008
 * with three lists of named entries and 2033 with entries differenced against the record before.
 * In each, the entries of the whole series are laid end to end, and a count per record tells a
 * reader where one record stops and the next begins. Names are stored once in a table and entries
 * refer to them by index. Small builder functions make the records, and encode() returns both the
 * decoded columns and the inner object for checks on key order and delta coding.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ColumnReading.h"
#include "p4delta/BlockError.h"
#include "p4delta/QuoteColumns.h"
#include "quoter/Kind2033Data.h"
#include "quoter/Kind4003Data.h"
#include "quoter/Kind5008Data.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

using testing::blockColumnsOf;
using testing::isDeltaCoded;
using testing::keysOf;
using Columns = std::map<std::string, std::vector<int64_t>>;

testing::EncodedSeries encode(int32_t metaId, const quoter::QuoterRecords& records) {
    return testing::encodeSeries(metaId, records, BlockKind::Int64);
}

// Lists the name table in its stored order, which matters because an entry's index column holds a
// position in this list.
std::vector<std::string> namesOf(const bson::BSONObj& inner, const char* key) {
    std::vector<std::string> names;
    for (bson::BSONObjIterator it(inner[key].Obj()); it.more();) names.push_back(it.next().String());
    return names;
}

// ---- 4003 ----

std::shared_ptr<quoter::Kind4003Data> flow(int64_t time, std::vector<double> prices,
                                           std::vector<int64_t> first,
                                           std::vector<int64_t> second) {
    // The lengths are not compared here, which lets the refusal test build a record whose arrays
    // do not match.
    auto r = std::make_shared<quoter::Kind4003Data>(time);
    r->prices = std::move(prices);
    r->firstQuantities = std::move(first);
    r->secondQuantities = std::move(second);
    return r;
}

TEST(Kind4003Columns, EntriesEndToEnd) {
    const testing::EncodedSeries e = encode(4003, {flow(60500, {10.0, 10.01}, {5, 6}, {-1, -2}), nullptr,
                                    flow(120000, {}, {}, {}), flow(180000, {9.99}, {7}, {8})});
    EXPECT_EQ(keysOf(e.inner), (std::vector<std::string>{"SIZE", "G", "COUNT", "0", "1", "2"}));
    EXPECT_EQ(e.inner["SIZE"].Int(), 3);
    // Times are whole seconds, so 60500 ms gives 60. The null record adds neither a time nor a
    // count.
    EXPECT_EQ(e.columns.at("G"), (std::vector<int64_t>{60, 120, 180}));
    // The counts cut the entry columns: the first record owns entries 0 and 1, the second none and
    // the third entry 2. Without the 0 the last entry would be assigned to the wrong record.
    EXPECT_EQ(e.columns.at("COUNT"), (std::vector<int64_t>{2, 0, 1}));
    EXPECT_EQ(e.columns.at("0"), (std::vector<int64_t>{1000, 1001, 999}));
    EXPECT_EQ(e.columns.at("1"), (std::vector<int64_t>{5, 6, 7}));
    EXPECT_EQ(e.columns.at("2"), (std::vector<int64_t>{-1, -2, 8}));
    const std::map<std::string, bool> delta = {
        {"G", true}, {"COUNT", false}, {"0", true}, {"1", false}, {"2", false}};
    for (const auto& [key, coded] : delta) EXPECT_EQ(isDeltaCoded(e.inner[key]), coded) << key;
}

TEST(Kind4003Columns, EmptyArraysStillWriteTheEntryBlocks) {
    const testing::EncodedSeries e = encode(4003, {flow(1000, {}, {}, {}), flow(2000, {}, {}, {})});
    EXPECT_EQ(keysOf(e.inner), (std::vector<std::string>{"SIZE", "G", "COUNT", "0", "1", "2"}));
    EXPECT_EQ(e.columns.at("COUNT"), (std::vector<int64_t>{0, 0}));
    // The blocks are present and decode to no values. Kinds 5008 and 2033 differ here: they leave
    // such blocks out.
    for (const char* key : {"0", "1", "2"}) EXPECT_TRUE(e.columns.at(key).empty()) << key;
}

TEST(Kind4003Columns, ArraysOfUnequalLengthAreRefused) {
    ColumnOptions options;
    try {
        // One count covers all three entry columns, so arrays of different length cannot be cut
        // apart again. The record is refused with an error that names its time and the three
        // lengths.
        encodeQuoteColumns("SH", "600000", 4003, {flow(1000, {1.0, 2.0}, {5}, {6, 7})}, options);
        FAIL() << "entry 1 has no first quantity";
    } catch (const utils::KDError& e) {
        EXPECT_EQ(e.errorID(), kErrorBadRecord);
        EXPECT_EQ(e.errorMsg(), "metaId 4003 record of time 1000 has 2 prices but 1 and 2 quantities");
    }
}

// ---- 5008 ----

quoter::Kind5008Entry named(const char* name, int64_t first, int64_t second) {
    quoter::Kind5008Entry e;
    e.name = name;
    e.firstValue = first;
    e.secondValue = second;
    return e;
}

std::shared_ptr<quoter::Kind5008Data> lists(int64_t time, std::vector<quoter::Kind5008Entry> a,
                                            std::vector<quoter::Kind5008Entry> b,
                                            std::vector<quoter::Kind5008Entry> c) {
    auto r = std::make_shared<quoter::Kind5008Data>(time);
    r->firstList = std::move(a);
    r->secondList = std::move(b);
    r->thirdList = std::move(c);
    return r;
}

TEST(Kind5008Columns, SharedNamesAreListedOnce) {
    // Names enter the table at their first use, record by record and within a record from the
    // first list to the third. That gives X, Y, then Z, since the second list of the later record
    // comes before its third.
    const testing::EncodedSeries e = encode(5008, {lists(1500, {named("X", 1, 2)}, {}, {named("Y", 3, 4)}),
                                    lists(2500, {}, {named("Z", 5, 6)}, {named("X", 7, 8)})});
    EXPECT_EQ(keysOf(e.inner),
              (std::vector<std::string>{"SIZE", "TC", "BC", "SC", "name", "G", "1", "2", "3", "4",
                                        "5", "6", "7", "8", "9", "10", "11", "12"}));
    EXPECT_EQ(namesOf(e.inner, "name"), (std::vector<std::string>{"X", "Y", "Z"}));
    // These are totals over the series for the first, second and third list. Each equals the sum
    // of its count column: SC is 2 because "3" holds 1 and 1.
    EXPECT_EQ(e.inner["TC"].Int(), 1);
    EXPECT_EQ(e.inner["BC"].Int(), 1);
    EXPECT_EQ(e.inner["SC"].Int(), 2);
    EXPECT_EQ(e.columns.at("G"), (std::vector<int64_t>{1500, 2500})) << "milliseconds";
    EXPECT_EQ(e.columns.at("1"), (std::vector<int64_t>{1, 0}));
    EXPECT_EQ(e.columns.at("2"), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(e.columns.at("3"), (std::vector<int64_t>{1, 1}));
    // Each list has three columns, two for the values and one for the name index: "4" to "6" for
    // the first list, "7" to "9" for the second, "10" to "12" for the third.
    EXPECT_EQ(e.columns.at("4"), std::vector<int64_t>{1});
    EXPECT_EQ(e.columns.at("5"), std::vector<int64_t>{2});
    EXPECT_EQ(e.columns.at("6"), std::vector<int64_t>{0});
    EXPECT_EQ(e.columns.at("9"), std::vector<int64_t>{2});
    EXPECT_EQ(e.columns.at("10"), (std::vector<int64_t>{3, 7}));
    EXPECT_EQ(e.columns.at("12"), (std::vector<int64_t>{1, 0})) << "X keeps its first index";
    for (const char* key : {"G", "1", "2", "3"}) EXPECT_TRUE(isDeltaCoded(e.inner[key])) << key;
    for (const char* key : {"4", "8", "12"}) EXPECT_FALSE(isDeltaCoded(e.inner[key])) << key;
}

TEST(Kind5008Columns, ListsWithoutEntriesLeaveTheirBlocksOut) {
    // Only the second list has an entry, so "7" to "9" appear without "4" to "6" or "10" to "12".
    // The count columns stay and hold 0 for the empty lists, so a reader can tell which blocks to
    // expect.
    const testing::EncodedSeries second = encode(5008, {lists(1000, {}, {named("B", 1, 1)}, {})});
    EXPECT_EQ(keysOf(second.inner), (std::vector<std::string>{"SIZE", "TC", "BC", "SC", "name",
                                                              "G", "1", "2", "3", "7", "8", "9"}));
    EXPECT_EQ(second.columns.at("1"), std::vector<int64_t>{0});
    EXPECT_EQ(second.columns.at("3"), std::vector<int64_t>{0});
    const testing::EncodedSeries none = encode(5008, {lists(1000, {}, {}, {})});
    EXPECT_EQ(keysOf(none.inner),
              (std::vector<std::string>{"SIZE", "TC", "BC", "SC", "name", "G", "1", "2", "3"}));
    EXPECT_TRUE(namesOf(none.inner, "name").empty());
}

// ---- 2033 ----

quoter::Kind2033Entry holding(const char* name, int64_t integer, double first, double second,
                              double third) {
    quoter::Kind2033Entry e;
    e.name = name;
    e.integer = integer;
    e.firstDecimal = first;
    e.secondDecimal = second;
    e.thirdDecimal = third;
    return e;
}

std::shared_ptr<quoter::Kind2033Data> holdings(int64_t time,
                                               std::vector<quoter::Kind2033Entry> entries) {
    auto r = std::make_shared<quoter::Kind2033Data>(time);
    r->entries = std::move(entries);
    return r;
}

TEST(Kind2033Columns, DifferencedByPositionAgainstThePreviousRecord) {
    // The second record reorders X and Y and adds Z, which separates differencing by position from
    // differencing by name. The empty third record then breaks the chain before the fourth.
    const testing::EncodedSeries e = encode(
        2033, {holdings(1000, {holding("X", 100, 1.25, 2.0, 0.00005), holding("Y", 50, 0.5, 1.0, 0.1)}),
               holdings(2000, {holding("Y", 130, 1.375, 2.5, 0.2), holding("X", 40, 0.25, 1.0, 0),
                               holding("Z", 9, 0.1, 0.2, 0.3)}),
               holdings(3000, {}),
               holdings(4000, {holding("X", 5, 0.01, 0.02, 0)})});
    EXPECT_EQ(keysOf(e.inner), (std::vector<std::string>{"SIZE", "v1", "n1", "n2", "n3", "G",
                                                         "a", "0", "1", "2", "3", "4"}));
    EXPECT_EQ(e.inner["SIZE"].Int(), 4);
    // The number of entries in the whole series, 2 + 3 + 0 + 1. "n2" and "n3" are the factors the
    // decimals are multiplied by: 100 for the first two, 10000 for the third.
    EXPECT_EQ(e.inner["n1"].Int(), 6);
    EXPECT_EQ(e.inner["n2"].Int(), 100);
    EXPECT_EQ(e.inner["n3"].Int(), 10000);
    EXPECT_EQ(namesOf(e.inner, "v1"), (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(e.columns.at("G"), (std::vector<int64_t>{1000, 2000, 3000, 4000}));
    // These counts also tell a reader which entries are differences: entry k is one only if the
    // record before has more than k entries. With 2 then 3, Z at position 2 is stored in full.
    EXPECT_EQ(e.columns.at("a"), (std::vector<int64_t>{2, 3, 0, 1}));
    // Name indices are stored as they are, not differenced: Y, X, Z in the second record read 1,
    // 0, 2.
    EXPECT_EQ(e.columns.at("0"), (std::vector<int64_t>{0, 1, 1, 0, 2, 0}));
    // Y is differenced against X (position 0), X against Y; Z has no predecessor at position 2;
    // the record after the empty one is not differenced.
    EXPECT_EQ(e.columns.at("1"), (std::vector<int64_t>{100, 50, 30, -10, 9, 5}));
    // The second record's first entry is 1.375 - 1.25 = 0.125, or 12.5 hundredths, rounded to 13.
    // Its second is 0.25 - 0.5, giving -25.
    EXPECT_EQ(e.columns.at("2"), (std::vector<int64_t>{125, 50, 13, -25, 10, 1}))
        << "a change of 0.125 gives 13";
    // Here 2.5 - 2.0 gives 50, and the two equal values 1.0 give 0, while Z and the last X are
    // stored in full as 20 and 2.
    EXPECT_EQ(e.columns.at("3"), (std::vector<int64_t>{200, 100, 50, 0, 20, 2}));
    EXPECT_EQ(e.columns.at("4"), (std::vector<int64_t>{1, 1000, 2000, 0, 3000, 0}))
        << "the third decimal is never differenced; 0.00005 gives 1";
    for (const char* key : {"0", "1", "2", "3", "4"}) EXPECT_FALSE(isDeltaCoded(e.inner[key]));
}

TEST(Kind2033Columns, WithoutEntriesOnlyTheRecordColumns) {
    const testing::EncodedSeries e = encode(2033, {holdings(1000, {}), holdings(2000, {})});
    // The five entry columns are left out, but the two factors are still written, as is the count
    // column "a".
    EXPECT_EQ(keysOf(e.inner),
              (std::vector<std::string>{"SIZE", "v1", "n1", "n2", "n3", "G", "a"}));
    EXPECT_EQ(e.inner["n1"].Int(), 0);
    EXPECT_TRUE(namesOf(e.inner, "v1").empty());
}

}  // namespace
}  // namespace p4delta
