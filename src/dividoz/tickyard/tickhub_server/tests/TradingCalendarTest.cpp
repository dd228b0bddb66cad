// The trading calendar queries: the window of trading dates, the last trading date, the sessions of
// a market and of an instrument, and the holidays.
#include "QuoteSubscriptionFixture.h"

#include "feedwell/QuoteSource.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace tickhub_test {
namespace {

using bson::fromjson;

constexpr long long kDay = 86400000;
// Day numbers 100, 101, 104 and 105 in milliseconds. The gap between d2 and d3 lets a window fall
// strictly between two trading dates.
constexpr long long d1 = 100 * kDay, d2 = 101 * kDay, d3 = 104 * kDay, d4 = 105 * kDay;

class TradingCalendar : public QuoteSubscriptionFixture {
protected:
    // The wrapper matters: a fatal failure in the base SetUp only returns from that function, and
    // without it the lines below would go on using a server that may not have started.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(QuoteSubscriptionFixture::SetUp());
        server().setQuoteSubscriber(m_source);
        // Only SH is given dates, so a query for another market has to come back empty.
        m_source->m_tradingDates["SH"] = {d1, d2, d3, d4};
    }

    // The "result" of the reply, which must be a success.
    bson::BSONObj resultOf(const std::string& method, const bson::BSONObj& params) {
        const bson::BSONObj reply = call(method, params);
        // An ASSERT cannot be used in a function that returns a value, so a failed status is
        // recorded with the whole reply as text and the test goes on.
        EXPECT_EQ(reply["status"].Int(), 0) << reply.jsonString();
        bson::BSONObjBuilder result;
        // The element is appended under its own name, so callers compare against a whole
        // {"result": ...} document, value types included.
        result.append(reply["params"].Obj()["result"]);
        return result.obj();
    }
    std::vector<long long> dates(const bson::BSONObj& params) {
        std::vector<long long> found;
        for (const bson::BSONElement& date : resultOf("getTradingDatesByMarket", params)["result"].Array())
            found.push_back(date.Long());
        return found;
    }
};

// The times go in as 64-bit integers and count as a 32-bit one. The default count, INT_MAX, leaves
// the window uncut.
bson::BSONObj window(long long start, long long end, int count = INT_MAX) {
    bson::BSONObjBuilder params;
    params.append("marketCode", "SH");
    params.append("startTime", start);
    params.append("endTime", end);
    params.append("count", count);
    return params.obj();
}

TEST_F(TradingCalendar, TheTradingDatesOfTheWindowTheLastCountOfThem) {
    using Dates = std::vector<long long>;
    struct Case {
        const char* what;
        bson::BSONObj params;
        Dates expected;
    };
    // Both ends of the window are inclusive, and count keeps the latest dates: 0 to LLONG_MAX
    // holds all four, and count 3 drops d1. A count of zero or less gives an empty list, as does a
    // missing startTime, while a missing count means no limit.
    const Case cases[] = {
        {"d2 to d3", window(d2, d3), {d2, d3}},
        {"count 1", window(d2, d3, 1), {d3}},
        {"count 0", window(d2, d3, 0), {}},
        {"count -1", window(d2, d3, -1), {}},
        {"start after the end", window(d3, d2), {}},
        {"start = end = d2", window(d2, d2), {d2}},
        {"between d2 and d3", window(d2 + 1, d3 - 1), {}},
        {"everything", window(0, LLONG_MAX, 3), {d2, d3, d4}},
        {"no startTime", fromjson(R"({"marketCode": "SH", "endTime": 1e15})"), {}},
        {"no count", fromjson(R"({"marketCode": "SH", "startTime": 0, "endTime": {"$numberLong": "9000000000000"}})"),
         {d1, d2, d3, d4}},
        {"another market", fromjson(R"({"marketCode": "SZ", "startTime": 0})"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(dates(c.params), c.expected) << c.what;
}

TEST_F(TradingCalendar, WithoutTheDataSourcesQuoteSourceThereAreNoDates) {
    // Only the source set through kolm is cleared; the server still holds the one from SetUp. The
    // empty answer shows that the dates are read from the former.
    kolm::setQuoteSubscriber(nullptr);
    EXPECT_TRUE(dates(window(d1, d4)).empty());
}

TEST_F(TradingCalendar, TheLastTradeDateAndTheMarketsSessionsComeFromTheDataSource) {
    EXPECT_TRUE(sameBytes(resultOf("getMarketLastTradeDate", fromjson(R"({"marketCode": "SH"})")),
                          fromjson(R"({"result": {"$numberLong": ")" + std::to_string(kLastTradeDate) + R"("}})")));
    // A market without a last trade date answers 0 with a success status, which resultOf checks.
    EXPECT_TRUE(sameBytes(resultOf("getMarketLastTradeDate", fromjson(R"({"marketCode": "BJ"})")),
                          fromjson(R"({"result": {"$numberLong": "0"}})")));

    // The pairs must come back as one flat ascending list, although the later session is given
    // first.
    m_backend->m_sessions["SH"] = {{46800000, 54000000}, {34200000, 41400000}};  // filled out of order
    EXPECT_TRUE(sameBytes(resultOf("getOpenTimeList", fromjson(R"({"market": "SH"})")),
                          fromjson(R"({"result": [{"$numberLong": "34200000"}, {"$numberLong": "41400000"},
                                                  {"$numberLong": "46800000"}, {"$numberLong": "54000000"}]})")));
    EXPECT_TRUE(sameBytes(resultOf("getOpenTimeList", fromjson(R"({"market": "BJ"})")), fromjson(R"({"result": []})")));
}

TEST_F(TradingCalendar, AnInstrumentsSessionsComeFromTheQuoteSourceInItsOrder) {
    // Same two sessions as in the market test, but here the reply keeps them as pairs and does not
    // sort them: 46800000 stays first.
    m_source->m_openClose = {{46800000, 54000000}, {34200000, 41400000}};
    const bson::BSONObj params = fromjson(R"({"market": "SH", "stockCode": "600000"})");
    EXPECT_TRUE(sameBytes(resultOf("getOpenCloseTime", params),
                          fromjson(R"({"result": [[{"$numberLong": "46800000"}, {"$numberLong": "54000000"}],
                                                  [{"$numberLong": "34200000"}, {"$numberLong": "41400000"}]]})")));

    // Capturing starts after the successful query, so the one line expected below can only come
    // from the query without a source.
    utils::ScopedLogCapture log;
    // This clears the server's own source, the one getOpenCloseTime reads. The query then still
    // succeeds, with an empty list and a warning.
    server().setQuoteSubscriber(nullptr);
    EXPECT_TRUE(sameBytes(resultOf("getOpenCloseTime", params), fromjson(R"({"result": []})")));
    // Has to be an ASSERT, as the next line indexes the first match.
    ASSERT_EQ(log.matching("getOpenCloseTime 600000.SH: no quote source").size(), 1u);
    EXPECT_EQ(log.matching("getOpenCloseTime")[0].level, log4cxx::Level::WARN_INT);
}

TEST_F(TradingCalendar, ThereAreNoHolidays) {
    EXPECT_TRUE(sameBytes(resultOf("getHolidays", bson::BSONObj()), fromjson(R"({"result": []})")));
}

}  // namespace
}  // namespace tickhub_test
