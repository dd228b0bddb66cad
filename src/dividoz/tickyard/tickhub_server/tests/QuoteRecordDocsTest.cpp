// The documents of quote records in pushes: per kind the fields in order with their BSON types,
// volumes of the level arrays narrowed to 32 bits, and the converter chosen by meta id.
#include "ApiServerFixture.h"
#include "quoterecorddocs.h"

#include <bson/Json.h>
#include <gtest/gtest.h>

namespace tickhub_test {
namespace {

using bson::fromjson;

// The prices and ratios are chosen to be exact in binary (10.125, 9.75, 0.25), so the same numbers
// parsed from JSON text give the same doubles and the document can be compared strictly. The whole
// numbers lie on both sides of the 32-bit range to show which fields are written wide and which
// are narrowed.
std::shared_ptr<quoter::QuoterAllData> sampleTick() {
    auto tick = std::make_shared<quoter::QuoterAllData>(1766107800000);
    tick->lastPrice = 10.5;
    tick->open = 10.25;
    tick->high = 10.75;
    tick->low = 10.125;
    tick->lastClose = 10.375;
    tick->amount = 123456.5;
    tick->volume = 6000000000;  // beyond int32: stays int64
    tick->pvolume = 300;
    tick->extraVolume = 99;  // not written
    tick->stockStatus = 2;
    tick->openInt = 13;
    // Above the int32 maximum of 2147483647, so the expected document holds it as an int64. The
    // level-two snapshot below has a field of the same name that is written as an int32.
    tick->transactionNum = 4000000000;
    tick->lastSettlementPrice = 9.5;
    tick->settlementPrice = 9.75;
    tick->pe = 12.5;
    // Level i = 0 gets the ask 11.0 and the bid 10.0, level i = 4 the ask 13.0 and the bid 8.0.
    // Since every level differs, a swapped or shifted entry would show. The volumes run 100 to 500
    // and 200 to 1000 before two of them are replaced below.
    for (int i = 0; i < 5; ++i) {
        tick->askPrice[i] = 10.5 + 0.5 * (i + 1);
        tick->bidPrice[i] = 10.5 - 0.5 * (i + 1);
        tick->askVol[i] = 100 * (i + 1);
        tick->bidVol[i] = 200 * (i + 1);
    }
    tick->askVol[0] = 5000000000;  // written as its low 32 bits, 705032704
    // Replaces the 1000 set by the loop. A small negative number keeps its sign when narrowed to
    // 32 bits, so the expected array ends in -3.
    tick->bidVol[4] = -3;
    tick->volRatio = 1.5;
    tick->speed1Min = 0.25;
    tick->speed5Min = -0.5;
    return tick;
}

// In the expected text a number wrapped in $numberLong becomes an int64 and a bare whole number an
// int32, so the wrapping states the BSON type of each field. That is why pvolume is wrapped
// although 300 would fit in 32 bits, while the level volumes are bare.
TEST(QuoteRecordDocs, ATickGivesItsTwentyTwoFieldsInOrderWithLevelVolumesNarrowed) {
    const auto expected = fromjson(R"({"time": {"$numberLong": "1766107800000"}, "lastPrice": 10.5, "open": 10.25,
        "high": 10.75, "low": 10.125, "lastClose": 10.375, "amount": 123456.5,
        "volume": {"$numberLong": "6000000000"}, "pvolume": {"$numberLong": "300"}, "stockStatus": 2, "openInt": 13,
        "transactionNum": {"$numberLong": "4000000000"}, "lastSettlementPrice": 9.5, "settlementPrice": 9.75,
        "pe": 12.5, "askPrice": [11.0, 11.5, 12.0, 12.5, 13.0], "bidPrice": [10.0, 9.5, 9.0, 8.5, 8.0],
        "askVol": [705032704, 200, 300, 400, 500], "bidVol": [200, 400, 600, 800, -3], "volRatio": 1.5,
        "speed1Min": 0.25, "speed5Min": -0.5})");
    EXPECT_TRUE(sameBytes(se::quoteRecordDocument(3000, sampleTick()), expected));
}

// The layout is not that of the tick with fields left out: openInt comes before stockStatus here,
// and lastClose follows transactionNum. The fields the test does not set, such as open and high,
// must still be written, as zeros.
TEST(QuoteRecordDocs, ALevelTwoSnapshotGivesNineteenFieldsWithAnInt32TradeCountAndTenLevels) {
    auto snapshot = std::make_shared<quoter::QuoterDepthData>(5);
    snapshot->lastPrice = 1.5;
    snapshot->amount = 2.5;
    snapshot->volume = 7;
    snapshot->pvolume = 8;
    snapshot->openInt = 9;
    snapshot->stockStatus = 10;
    snapshot->transactionNum = 11;
    snapshot->lastClose = 3.5;
    snapshot->pe = 4.5;
    // Sets just the ask prices and bid volumes. The bid prices stay untouched, yet their array
    // must still have ten entries, as must the ask volumes, of which only the last is set.
    for (int i = 0; i < 10; ++i) {
        snapshot->askPrice[i] = 0.5 * i;
        snapshot->bidVol[i] = i;
    }
    snapshot->askVol[9] = 4294967297;  // low 32 bits: 1
    const auto expected = fromjson(R"({"time": {"$numberLong": "5"}, "lastPrice": 1.5, "open": 0.0, "high": 0.0,
        "low": 0.0, "amount": 2.5, "volume": {"$numberLong": "7"}, "pvolume": {"$numberLong": "8"}, "openInt": 9,
        "stockStatus": 10, "transactionNum": 11, "lastClose": 3.5, "lastSettlementPrice": 0.0, "settlementPrice": 0.0,
        "pe": 4.5, "askPrice": [0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5],
        "bidPrice": [0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0], "askVol": [0, 0, 0, 0, 0, 0, 0, 0, 0, 1],
        "bidVol": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]})");
    EXPECT_TRUE(sameBytes(se::quoteRecordDocument(1010, snapshot), expected));
}

// Each record sets some of its fields and leaves others at their defaults, so a row checks both
// that values land under the right key and that unset fields are written as zeros or empty arrays.
TEST(QuoteRecordDocs, EveryOtherKindGivesItsFieldsInOrder) {
    auto bar = std::make_shared<quoter::KLineData>(7);
    bar->open = 1.5;
    bar->close = 2.5;
    bar->volume = 3;
    bar->openInterest = 4;
    bar->dr = 1.25;
    bar->suspendFlag = 1;
    auto aux = std::make_shared<quoter::QuoteAux>(7);
    aux->avgBidPrice = 1.5;
    aux->totalBidQuantity = 2;
    aux->withdrawOffAmount = 3.5;
    auto trade = std::make_shared<quoter::TransactionData>(7);
    trade->price = 1.5;
    trade->volume = 2;
    trade->tradeIndex = 3;
    trade->tradeFlag = 4;
    trade->extraInteger = 5;  // not written
    auto order = std::make_shared<quoter::OrderData>(7);
    order->entrustNo = 9;
    order->entrustDirection = -1;
    // The two sides have different depths, two ask levels and one bid level, so each list must be
    // written at its own length. The off lists appear in the document under askPrice and
    // askVolume.
    auto thousand = std::make_shared<quoter::LevelThousandData>(7);
    thousand->offPrice = {10.5, 11.5};
    thousand->offVolume = {100, 200};
    thousand->bidPrice = {9.5};
    thousand->bidVolume = {300};
    thousand->price = 10.25;
    auto emptyThousand = std::make_shared<quoter::LevelThousandData>(7);
    // The offer volumes are left empty while the offer price is set, so the document must hold an
    // empty array beside a real price.
    auto queues = std::make_shared<quoter::LevelOrderData>(7);
    queues->bidLevelPrice = 9.5;
    queues->bidLevelVolume = {1, 2, 3};
    queues->offerLevelPrice = 10.5;
    queues->bidLevelNumber = 3;
    const struct {
        int metaId;
        std::shared_ptr<quoter::QuoterBase> record;
        const char* json;
    } cases[] = {
        {3001, bar, R"({"time": {"$numberLong": "7"}, "open": 1.5, "high": 0.0, "low": 0.0, "close": 2.5,
            "volume": {"$numberLong": "3"}, "amount": 0.0, "settlementPrice": 0.0,
            "openInterest": {"$numberLong": "4"}, "dr": 1.25, "totaldr": 0.0, "preClose": 0.0, "suspendFlag": 1})"},
        {1011, aux, R"({"time": {"$numberLong": "7"}, "avgBidPrice": 1.5, "totalBidQuantity": {"$numberLong": "2"},
            "avgOffPrice": 0.0, "totalOffQuantity": {"$numberLong": "0"}, "withdrawBidQuantity": {"$numberLong": "0"},
            "withdrawBidAmount": 0.0, "withdrawOffQuantity": {"$numberLong": "0"}, "withdrawOffAmount": 3.5})"},
        {1801, trade, R"({"time": {"$numberLong": "7"}, "price": 1.5, "volume": {"$numberLong": "2"}, "amount": 0.0,
            "tradeIndex": 3, "buyNo": 0, "sellNo": 0, "tradeType": 0, "tradeFlag": 4})"},
        {1802, order, R"({"time": {"$numberLong": "7"}, "price": 0.0, "volume": {"$numberLong": "0"},
            "entrustNo": {"$numberLong": "9"}, "entrustType": 0, "entrustDirection": -1})"},
        {1803, thousand, R"({"time": {"$numberLong": "7"}, "askPrice": [10.5, 11.5], "askVolume": [100, 200],
            "bidPrice": [9.5], "bidVolume": [300], "price": 10.25})"},
        // Empty lists give four empty arrays.
        {1803, emptyThousand, R"({"time": {"$numberLong": "7"}, "askPrice": [], "askVolume": [], "bidPrice": [],
            "bidVolume": [], "price": 0.0})"},
        {1804, queues, R"({"time": {"$numberLong": "7"}, "bidLevelPrice": 9.5, "bidLevelVolume": [1, 2, 3],
            "offerLevelPrice": 10.5, "offerLevelVolume": [], "bidLevelNumber": 3, "offLevelNumber": 0})"},
        // The meta id chooses the converter: a record of another class, an unknown meta id or no
        // record gives the empty document.
        {3000, bar, "{}"},
        {3001, sampleTick(), "{}"},
        {7001, sampleTick(), "{}"},
        {3000, nullptr, "{}"},
    };
    // The checks do not stop the loop, so one run reports every row that fails, with its meta id
    // in the trace.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metaId);
        EXPECT_TRUE(sameBytes(se::quoteRecordDocument(c.metaId, c.record), fromjson(c.json)));
    }
}

// An empty document in the list must stay as an element of its own. Dropping it would shift the
// later records, and the list would no longer match the records it was made from one to one.
TEST(QuoteRecordDocs, TheRecordListIsOneArrayOfEmbeddedDocumentsUnderTheKey) {
    bson::BSONObjBuilder outer;
    se::appendRecordList(outer, "600000.SH", {fromjson(R"({"a": 1})"), bson::BSONObj(), fromjson(R"({"b": 2.5})")});
    const bson::BSONObj document = outer.obj();
    EXPECT_TRUE(sameBytes(document, fromjson(R"({"600000.SH": [{"a": 1}, {}, {"b": 2.5}]})")));
    // An array and an embedded document with the keys "0", "1", "2" differ in BSON by their type
    // byte, so the type is checked on its own. The key holds a dot, but getField takes it as a
    // plain name, not as a path.
    EXPECT_EQ(document.getField("600000.SH").type(), bson::Array);
}

}  // namespace
}  // namespace tickhub_test
