// The full tick snapshot (getFullTick): the market request built from the client's list, one
// document per tick of the quote source's answer, and the time text.
#include "QuoteSubscriptionFixture.h"

#include "quoter/QuoterAllData.h"
#include "utils/DateTime.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tickhub_test {
namespace {

using bson::fromjson;
using MarketRequest = std::map<std::string, std::set<std::string>>;

// 2025-12-19 09:30:00 in UTC+8.
const long long kOpening = utils::timeToMilliseconds(20251219, 93000);

// Builds the request parameters: the entries become the array "stockMarkets" in the given order
// with repeats kept, so the merging and de-duplication the tests expect has to come from the
// server. An empty vector still gives the key, with an empty array.
bson::BSONObj fullTickRequest(const std::vector<std::string>& entries) {
    bson::BSONObjBuilder params;
    {
        // The inner block matters: the array builder writes into the buffer of params and closes
        // the array when it is destroyed, which has to happen before params.obj() finishes the
        // document.
        bson::BSONArrayBuilder list(params.subarrayStart("stockMarkets"));
        for (const std::string& entry : entries) list.append(entry);
    }
    return params.obj();
}

class FullTick : public QuoteSubscriptionFixture {
protected:
    // A fatal failure in the base SetUp would only return from that function, so the macro is
    // needed to stop here before server() is used.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(QuoteSubscriptionFixture::SetUp());
        server().setQuoteSubscriber(m_source);
    }

    // The status check is an EXPECT, so a failed call is reported with its whole reply and the
    // method goes on. getOwned() copies the nested document, which otherwise points into the
    // buffer of the local reply.
    bson::BSONObj result(const std::vector<std::string>& entries) {
        const bson::BSONObj reply = call("getFullTick", fullTickRequest(entries));
        EXPECT_EQ(reply["status"].Int(), 0) << reply.jsonString();
        return reply["params"].Obj()["result"].Obj().getOwned();
    }
};

TEST_F(FullTick, TheListBecomesOneRequestPerMarketAndAMarketAskedWholeStaysWhole) {
    struct Case {
        std::vector<std::string> entries;
        MarketRequest asked;
    };
    // Entries with a dot add a code to their market, and an entry without one asks for the whole
    // market, written as an empty set. The second and third cases hold the same entries in both
    // orders: the whole market wins either way.
    const Case cases[] = {
        {{"600000.SH", "600001.SH", "SZ"}, {{"SH", {"600000", "600001"}}, {"SZ", {}}}},
        {{"SH", "600000.SH"}, {{"SH", {}}}},
        {{"600000.SH", "SH"}, {{"SH", {}}}},
        {{"600000.SH", "600000.SH"}, {{"SH", {"600000"}}}},
        {{"IF2501.CFFEX.X"}, {{"CFFEX.X", {"IF2501"}}}},  // further dots stay in the market
    };
    for (const Case& c : cases) {
        result(c.entries);
        // The source gathers its requests over the cases, so the latest one belongs to this case.
        // The check comes first because back() on an empty list is undefined.
        ASSERT_FALSE(m_source->fullTickRequests().empty());
        EXPECT_EQ(m_source->fullTickRequests().back(), c.asked) << c.entries.front();
    }
}

TEST_F(FullTick, EachTickIsADocumentUnderItsKeyAndEmptyOnesAreSkipped) {
    auto tick = std::make_shared<quoter::QuoterAllData>(kOpening + 5);
    tick->lastPrice = 10.5;
    tick->open = 10.1;
    tick->high = 10.6;
    tick->low = 10.0;
    tick->lastClose = 10.2;
    tick->amount = 1234.5;
    // Larger than an int32 can hold, so the expected document has a 64-bit volume.
    tick->volume = 5000000000;
    tick->pvolume = 300;
    tick->stockStatus = 2;
    tick->openInt = 7;
    tick->settlementPrice = 10.4;
    tick->lastSettlementPrice = 10.3;
    const double asks[5] = {10.51, 10.52, 10.53, 10.54, 10.55}, bids[5] = {10.49, 10.48, 10.47, 10.46, 10.45};
    // The levels and sides get different values, so a swapped level or a swapped ask and bid
    // changes the bytes.
    for (int k = 0; k < 5; ++k) {
        tick->askPrice[k] = asks[k];
        tick->bidPrice[k] = bids[k];
        tick->askVol[k] = 100 * (k + 1);
        tick->bidVol[k] = 10 * (k + 1);
    }
    // The reply holds the ask volumes as int32, so this value wraps: 3000000000 - 4294967296 =
    // -1294967296, the third "askVol" below.
    tick->askVol[2] = 3000000000;
    m_source->m_fullTicks = {{"600000.SH", tick}, {"600001.SH", nullptr}};
    // The comparison is by bytes, so key order and number types count too, which is why the 64-bit
    // fields are written as $numberLong. The null tick of 600001.SH leaves no key at all.
    const bson::BSONObj expected = fromjson(R"({"600000.SH": {
        "time": {"$numberLong": ")" + std::to_string(kOpening + 5) + R"("},
        "timetag": "20251219 09:30:00.5", "lastPrice": 10.5, "open": 10.1, "high": 10.6, "low": 10.0,
        "lastClose": 10.2, "amount": 1234.5, "volume": {"$numberLong": "5000000000"},
        "pvolume": {"$numberLong": "300"}, "stockStatus": 2, "openInt": 7, "settlementPrice": 10.4,
        "lastSettlementPrice": 10.3,
        "askPrice": [10.51, 10.52, 10.53, 10.54, 10.55], "bidPrice": [10.49, 10.48, 10.47, 10.46, 10.45],
        "askVol": [100, 200, -1294967296, 400, 500], "bidVol": [10, 20, 30, 40, 50]}})");
    EXPECT_TRUE(sameBytes(result({"600000.SH", "600001.SH"}), expected));
}

// The milliseconds follow a dot without leading zeros; a whole second has no dot.
TEST_F(FullTick, TheTimeTextShowsTheMillisecondsWithoutLeadingZeros) {
    // The last offset is 1 h 2 min 3 s and 1 ms: 3600000 + 120000 + 3000 + 1 = 3723001, so
    // 09:30:00 becomes 10:32:03.1.
    const std::pair<long long, const char*> cases[] = {
        {kOpening + 5, "20251219 09:30:00.5"},
        {kOpening + 50, "20251219 09:30:00.50"},
        {kOpening + 500, "20251219 09:30:00.500"},
        {kOpening, "20251219 09:30:00"},
        {kOpening + 3723001, "20251219 10:32:03.1"},
    };
    for (const auto& [time, text] : cases) {
        m_source->m_fullTicks = {{"600000.SH", std::make_shared<quoter::QuoterAllData>(time)}};
        EXPECT_EQ(result({"600000.SH"})["600000.SH"].Obj()["timetag"].str(), text);
    }
}

TEST_F(FullTick, AnEmptyListOrNoQuoteSourceGivesTheEmptyDocument) {
    // A tick is on offer, so the empty results below come from the empty list and the removed
    // source, not from a lack of data.
    m_source->m_fullTicks = {{"600000.SH", std::make_shared<quoter::QuoterAllData>(kOpening)}};
    EXPECT_TRUE(result({}).isEmpty());
    EXPECT_TRUE(m_source->fullTickRequests().empty()) << "nothing asked for an empty list";

    utils::ScopedLogCapture log;
    // Taking the source away is no error for the client: result() still expects status 0, and only
    // the log tells the difference.
    server().setQuoteSubscriber(nullptr);
    EXPECT_TRUE(result({"600000.SH"}).isEmpty());
    const auto warned = log.matching("getFullTick: no quote source");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].level, log4cxx::Level::WARN_INT);
}

}  // namespace
}  // namespace tickhub_test
