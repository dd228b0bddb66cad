// Quote subscriptions end to end over a real RPC connection, with the data-source library's quote
// source and backend replaced by fakes: what subscribeQuote refuses, what it asks of the data
// source, how it waits for the history, which deliveries become pushes, and how subscriptions of
// both kinds are listed and ended.
#include "QuoteSubscriptionFixture.h"

#include "IdleConnection.h"
#include "quoterecorddocs.h"
#include "timetext.h"
#include "utils/DateTime.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <bson/Json.h>
#include <gtest/gtest.h>

#include <climits>
#include <future>

namespace tickhub_test {
namespace {

using bson::fromjson;

// Open, high, low and the other fields keep their defaults; tests tell bars apart by time and
// close.
std::shared_ptr<quoter::KLineData> bar(int64_t time, double close) {
    auto made = std::make_shared<quoter::KLineData>(time);
    made->close = close;
    made->volume = 100;
    return made;
}

long long dayStart(int date) { return utils::timeToMilliseconds(date, 0); }
// The last millisecond of the day: 24 * 3600 * 1000 - 1 = 86399999 after its start.
long long dayEnd(int date) { return utils::timeToMilliseconds(date, 0) + 86399999; }

// Adds nothing to the fixture; it gives the suite its name.
class QuoteSubscriptions : public QuoteSubscriptionFixture {};

// An unknown period name is refused when metaid or periodnum is missing: the three 2m rows give
// neither, just the first and just the second. With both, the same name is accepted in the request
// test below. The time rows cover seven digits, a letter among eight characters and a space
// between date and time. Their messages name the meta id found from the period and the market
// split from the code, such as 3001 and SH.
TEST_F(QuoteSubscriptions, RefusedRequestsFailWithTheirMessageAndMakeNothing) {
    const struct {
        const char* meta;
        const char* region;
        const char* message;
    } cases[] = {
        {R"({"stockCode": "600000", "period": "1d"})", "{}", "[qalvo]invalid stockcode: 600000"},
        {R"({"stockCode": "600000.SH.X", "period": "1d"})", "{}", "[qalvo]invalid stockcode: 600000.SH.X"},
        {R"({"stockCode": "600000.SH", "period": "2m"})", "{}",
         "[qalvo]invalid period: 2m, Use the <get_period_list> function to get the available period"},
        {R"({"stockCode": "600000.SH", "period": "2m", "metaid": 3001})", "{}",
         "[qalvo]invalid period: 2m, Use the <get_period_list> function to get the available period"},
        {R"({"stockCode": "600000.SH", "period": "2m", "periodnum": {"$numberLong": "120000"}})", "{}",
         "[qalvo]invalid period: 2m, Use the <get_period_list> function to get the available period"},
        {R"({"stockCode": "600000.SH", "period": "1d"})", R"({"startTime": "2024010"})",
         "[qalvo]start_time ill-formed, meta:3001, market:SH"},
        {R"({"stockCode": "600000.SH", "period": "1d"})", R"({"startTime": "2024010a"})",
         "[qalvo]start_time ill-formed, meta:3001, market:SH"},
        {R"({"stockCode": "000001.SZ", "period": "tick"})", R"({"endTime": "20240101 093000"})",
         "[qalvo]end_time ill-formed, meta:3000, market:SZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meta + std::string(" ") + c.region);
        EXPECT_TRUE(sameBytes(subscribe(fromjson(c.meta), fromjson(c.region), 10), refusal(c.message)));
    }
    // Checked once after all rows: no refused request may have reached the data source or left an
    // id in the list.
    EXPECT_TRUE(m_source->series().empty());
    EXPECT_EQ(allIds(), std::vector<int>{});
}

// The id is taken before the data source is asked and is not given back on refusal, so the next
// successful request gets 2, not 1.
TEST_F(QuoteSubscriptions, ASeriesTheDataSourceRefusesFailsAndUsesUpItsId) {
    m_source->m_bRefuse = true;
    EXPECT_TRUE(sameBytes(subscribe(fromjson(R"({"stockCode": "600000.SH", "period": "1d"})"), {}, 10),
                          refusal("[qalvo]subscribe failed, meta:3001, market:SH")));
    EXPECT_EQ(allIds(), std::vector<int>{});
    m_source->m_bRefuse = false;
    EXPECT_EQ(subscribedSeq(fromjson(R"({"stockCode": "600000.SH", "period": "1d"})"), {}, 10), 2);
    EXPECT_EQ(allIds(), std::vector<int>{2});
    // The refused one was never accepted: the data source is told of no end for it.
    const auto series = m_source->series();
    // The fake records the refused request as well, so index 0 is the refused series and index 1
    // the accepted one.
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].ended, 0);
}

// The demand is 3 in the plain case and 1 for a window that lies wholly before the last trading
// day. It is 2 when the count is 0 or the window ends before it starts; the reversed window also
// ends before the last trading day, so that rule wins over the one giving 1. A negative count
// becomes INT_MAX, and period names ignore case, as 1D shows. A periodnum of 86401000 is a day and
// one second, and reaches the source as 86400000, one day.
TEST_F(QuoteSubscriptions, TheRequestReachesTheDataSourceWithItsSeriesRegionAndDemand) {
    const long long none = LLONG_MAX;  // the region end of no end time
    const struct {
        const char* meta;
        const char* region;
        int count;
        int metaId;
        long long period;
        long long start, end;
        int regionCount;
        int demand;
    } cases[] = {
        {R"({"stockCode": "600000.SH", "period": "1D"})", "{}", 10, 3001, 86400000, 0, none, 10, 3},
        {R"({"stockCode": "600000.SH", "period": "1d"})", "{}", -5, 3001, 86400000, 0, none, INT_MAX, 3},
        {R"({"stockCode": "600000.SH", "period": "1d"})", "{}", 0, 3001, 86400000, 0, none, 0, 2},
        // A window that ends before the market's last trading day asks for history only.
        {R"({"stockCode": "600000.SH", "period": "1m"})", R"({"startTime": "20251201", "endTime": "20251218"})", 10,
         3001, 60000, dayStart(20251201), dayEnd(20251218), 10, 1},
        {R"({"stockCode": "600000.SH", "period": "1m"})", R"({"startTime": "20251201", "endTime": "20251219"})", 10,
         3001, 60000, dayStart(20251201), dayEnd(20251219), 10, 3},
        {R"({"stockCode": "600000.SH", "period": "1m"})", R"({"startTime": "20251210", "endTime": "20251201"})", 10,
         3001, 60000, dayStart(20251210), dayEnd(20251201), 10, 2},
        {R"({"stockCode": "600000.SH", "period": "2m", "metaid": 3001, "periodnum": {"$numberLong": "120000"}})",
         R"({"startTime": "20251201093000"})", 10, 3001, 120000, dayStart(20251201) + 34200000, none, 10, 3},
        {R"({"stockCode": "600000.SH", "period": "zz", "metaid": 3001, "periodnum": {"$numberLong": "86401000"}})",
         "{}", 10, 3001, 86400000, 0, none, 10, 3},
        // One ending in its only dot splits into the code and an empty market.
        {R"({"stockCode": "600000.", "period": "tick"})", "{}", 10, 3000, 0, 0, none, 10, 3},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.meta + std::string(" ") + c.region + " " + std::to_string(c.count));
        // Nothing is unsubscribed between rows, so row i gets the id i + 1 and its request is the
        // last in the fake's list. The assertions stop the test here because series[i] is read
        // next.
        ASSERT_EQ(subscribedSeq(fromjson(c.meta), fromjson(c.region), c.count), static_cast<long long>(i + 1));
        const auto series = m_source->series();
        ASSERT_EQ(series.size(), i + 1);
        const quoter::TSMRequest& request = series[i].request;
        // The code is the same for every row, also for the one whose market is empty.
        EXPECT_EQ(request.m_meta.m_strCode, "600000");
        EXPECT_EQ(request.m_meta.m_nMetaId, c.metaId);
        EXPECT_EQ(request.m_meta.m_nPeriod, c.period);
        // A date alone starts at midnight and, as an end, runs to the last millisecond of that
        // day. With a time of day, 093000 adds 9.5 hours, which is 34200000 ms.
        EXPECT_EQ(request.m_region.m_start.m_nTime, c.start);
        EXPECT_EQ(request.m_region.m_end.m_nTime, c.end);
        EXPECT_EQ(request.m_region.m_nCount, c.regionCount);
        EXPECT_EQ(request.m_nDataDemand, c.demand);
    }
}

// The three values differ, so mixing up two of the fields would fail the test.
TEST_F(QuoteSubscriptions, TheThousandLevelDepthIsPassedInTheRegion) {
    ASSERT_EQ(subscribedSeq(fromjson(R"({"stockCode": "600000.SH", "period": "l2thousand"})"),
                            fromjson(R"({"thousandGearNum": 5, "thousandDetailGear": 2, "thousandDetailNum": 50})"), 1),
              1);
    const quoter::TRegionInfo region = m_source->series().at(0).request.m_region;
    EXPECT_EQ(region.thousandGearNum, 5);
    EXPECT_EQ(region.thousandDetailGear, 2);
    EXPECT_EQ(region.thousandDetailNum, 50);
}

// Calls the server object directly, because a client that went through the RPC login path would
// have a session.
TEST_F(QuoteSubscriptions, AConnectionWithoutSessionGetsSeqMinusOneAndNothingIsSubscribed) {
    long long seq = 0;
    utils::KDError error;
    const kdservice::ConnectionPtr stranger = newConnection();
    EXPECT_TRUE(server().subscribeQuote(fromjson(R"({"stockCode": "600000.SH", "period": "1d"})"), {}, 5, seq, error,
                                        0, stranger));
    // The variable started at 0, so -1 shows that the call wrote it. The call returns true and
    // leaves the error at its default, so a caller can tell this case by the seq alone.
    EXPECT_EQ(seq, -1);
    EXPECT_EQ(error, utils::KDError());
    EXPECT_TRUE(server().unsubscribeQuote(1, 0, stranger));
    std::vector<int> ids;
    EXPECT_TRUE(server().getAllSubscribeQuote(ids, 0, stranger));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(m_source->series().empty());
}

// The second and third arguments of deliver come back in the push as historyArrived and
// dataBackType. The delivery with back type 0 is the history: it ends the wait of subscribeQuote
// and is not pushed.
TEST_F(QuoteSubscriptions, TheHistoryReleasesTheWaitWithoutAPushAndRealtimeDeliveriesArePushed) {
    m_source->m_bHistoryOnSubscribe = false;
    utils::ScopedLogCapture log;
    // The request blocks until the history comes, so it needs a thread of its own. With a deferred
    // launch it would not start before reply.get(), and the wait for the series below would fail.
    auto reply = std::async(std::launch::async, [&] {
        return subscribe(fromjson(R"({"stockCode": "600000.SH", "period": "1d"})"), {}, 10);
    });
    // The delivery that follows addresses series 0, which exists only once the request has reached
    // the data source.
    ASSERT_TRUE(m_source->waitForSeries(1));
    const auto history = bar(dayStart(20251218), 10.5);
    EXPECT_TRUE(m_source->deliver(0, 1, 0, {history}));
    EXPECT_EQ(seqOf(reply.get()), 1);
    EXPECT_EQ(log.matching("IPythonApiServer::subscribeQuote success, taskID:1, costTime:").size(), 1u);
    // Empty deliveries and back types outside 1 to 3 are dropped; the next one is the first push.
    EXPECT_TRUE(m_source->deliver(0, 1, 2, {}));
    // The result is true although nothing is pushed: it tells that the subscription still takes
    // deliveries, not that a push was made.
    EXPECT_TRUE(m_source->deliver(0, 1, 4, {history}));
    const auto realtime = bar(dayStart(20251219), 10.75);
    EXPECT_TRUE(m_source->deliver(0, 1, 2, {realtime, history}));
    const std::vector<bson::BSONObj> pushes = m_pushes.waitFor(1);
    // Pushes are recorded in order of arrival, so comparing the first one also proves that the
    // history and the two dropped deliveries sent nothing before it.
    ASSERT_EQ(pushes.size(), 1u);
    bson::BSONObjBuilder quoteData;
    // The later bar is delivered first and must stay first: records keep the order of the delivery
    // and are not sorted by time.
    se::appendRecordList(quoteData, "600000.SH",
                         {se::quoteRecordDocument(3001, realtime), se::quoteRecordDocument(3001, history)});
    bson::BSONObjBuilder expected;
    expected.append("method", "pushQuote");
    {
        bson::BSONObjBuilder params(expected.subobjStart("params"));
        // The literal types matter to the comparison: seq and period are int64, the other numbers
        // int32.
        params.append("seq", 1LL);
        params.append("historyArrived", 1);
        params.append("dataBackType", 2);
        params.append("period", 86400000LL);
        params.append("metaId", 3001);
        params.append("quoteData", quoteData.obj());
    }
    EXPECT_TRUE(sameBytes(pushes[0], expected.obj()));
}

// Giving both metaid and periodnum lets the unknown period name x through. The push keeps one
// entry per record, so two bars give two empty documents rather than an empty list. It also shows
// that back type 1 is pushed.
TEST_F(QuoteSubscriptions, ARecordKindWithoutConverterPushesOneEmptyDocumentPerRecord) {
    ASSERT_EQ(subscribedSeq(fromjson(R"({"stockCode": "600000.SH", "period": "x", "metaid": 7001, "periodnum": 0})"),
                            {}, 10),
              1);
    EXPECT_TRUE(m_source->deliver(0, 1, 1, {bar(1, 1.5), bar(2, 2.5)}));
    const std::vector<bson::BSONObj> pushes = m_pushes.waitFor(1);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_TRUE(sameBytes(pushes[0]["params"].Obj()["quoteData"].Obj(),
                          fromjson(R"({"600000.SH": [{}, {}]})")));
    EXPECT_EQ(pushes[0]["params"].Obj()["metaId"].numberInt(), 7001);
}

// Only the history, or the deadline, ends the wait: a realtime delivery meanwhile is pushed and
// the request still waits. Other connections are served meanwhile.
TEST_F(QuoteSubscriptions, WithoutHistoryTheReplyComesAfterTenSecondsWithAWarningAndDeliveriesGoOn) {
    m_source->m_bHistoryOnSubscribe = false;
    utils::ScopedLogCapture log;
    auto reply = std::async(std::launch::async, [&] {
        return subscribe(fromjson(R"({"stockCode": "600000.SH", "period": "1d"})"),
                         fromjson(R"({"startTime": "20251201"})"), 3);
    });
    ASSERT_TRUE(m_source->waitForSeries(1));
    // Here the history has not arrived, so the second argument is 0, and this delivery must not
    // release the waiting request.
    EXPECT_TRUE(m_source->deliver(0, 0, 2, {bar(1, 1.5)}));
    EXPECT_EQ(m_pushes.waitFor(1).size(), 1u);
    // A second connection gets its answer while the first request is still waiting, so the wait
    // must not hold up the whole server.
    net::RPCClient other;
    other.connect("127.0.0.1", rpcServer()->getPort());
    EXPECT_EQ(other.call("getTag", bson::BSONObj(), kCallMs)["status"].numberInt(), 0);
    // A zero wait only looks at the state: the reply must still be pending after the push and the
    // other client's call. This needs both to finish well within the ten seconds.
    EXPECT_EQ(reply.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_EQ(seqOf(reply.get()), 1);
    const auto warned = log.matching("IPythonApiServer::subscribeQuote timeout, taskID:1, costTime:");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].level, utils::LOG_WARN);
    const std::string& text = warned[0].text;
    EXPECT_NE(text.find(", stockCode:600000.SH, period:1d, startTime:20251201, endTime:, count3"), std::string::npos)
        << text;
    // Adding 9 skips the text "costTime:", and stod stops at the comma after the number. The bound
    // lies 1 ms under the ten seconds to leave room for rounding.
    EXPECT_GE(std::stod(text.substr(text.find("costTime:") + 9)), 9999.0);
    // The timeout ends only the wait. The subscription stays listed, and its later deliveries are
    // still pushed.
    EXPECT_TRUE(m_source->deliver(0, 0, 2, {bar(2, 2.5)}));
    EXPECT_EQ(m_pushes.waitFor(2).size(), 2u);
    EXPECT_EQ(allIds(), std::vector<int>{1});
}

TEST_F(QuoteSubscriptions, UnsubscribeEndsADeliveryOnceAndTheListHoldsBothKindsAscending) {
    EXPECT_EQ(subscribedSeq(fromjson(R"({"stockCode": "600000.SH", "period": "1d"})"), {}, 10), 1);
    // Both kinds draw from one id counter, so the whole-market subscription takes 2 and the next
    // series gets 3.
    EXPECT_EQ(wholeSeq({"SH"}), 2);
    EXPECT_EQ(subscribedSeq(fromjson(R"({"stockCode": "000001.SZ", "period": "tick"})"), {}, 10), 3);
    EXPECT_EQ(allIds(), (std::vector<int>{1, 2, 3}));
    // Ending 1 again and ending 99, which was never given out, get the same success reply as the
    // first call. The count of 1 below shows that the repeat did not reach the data source a
    // second time.
    for (const long long id : {1LL, 1LL, 99LL})
        EXPECT_TRUE(sameBytes(unsubscribe(id), fromjson(R"({"status": 0, "params": {}})")));
    EXPECT_EQ(allIds(), (std::vector<int>{2, 3}));
    const auto series = m_source->series();
    EXPECT_EQ(series.at(0).ended, 1);
    EXPECT_EQ(series.at(1).ended, 0);
    // An ended delivery is no longer made.
    EXPECT_FALSE(m_source->deliver(0, 1, 2, {bar(1, 1.5)}));
}

}  // namespace
}  // namespace tickhub_test
