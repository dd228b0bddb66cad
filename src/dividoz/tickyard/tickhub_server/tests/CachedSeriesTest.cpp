// The cached quote series (requestFromCache): one late reply per request from a request thread,
// compressed by the column codec with the data source's price tick, thousand-level depth as plain
// arrays, and failures of the read or the codec as an error reply.
#include "QuoteSubscriptionFixture.h"

#include "p4delta/BlockError.h"
#include "p4delta/QuoteColumns.h"
#include "quoter/KLineData.h"
#include "quoter/LevelThousandData.h"
#include "quoter/QuoterAllData.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <future>
#include <string>
#include <vector>

namespace tickhub_test {
namespace {

using bson::fromjson;

constexpr long long kDayMs = 86400000;
const long long kFirstDay = 1735747200000;  // 2025-01-02 00:00 in UTC+8

quoter::QuoterRecords dailyBars(int count, double firstClose) {
    quoter::QuoterRecords bars;
    for (int i = 0; i < count; ++i) {
        auto bar = std::make_shared<quoter::KLineData>(kFirstDay + i * kDayMs);
        bar->open = bar->low = firstClose + i * 0.05;
        bar->close = bar->high = firstClose + i * 0.05 + 0.1;
        bar->volume = 1000 + i;
        bar->amount = 10000 + i;
        bars.push_back(bar);
    }
    return bars;
}

std::shared_ptr<quoter::LevelThousandData> depth(long long time, double price, int levels) {
    auto record = std::make_shared<quoter::LevelThousandData>(time);
    record->price = price;
    for (int k = 0; k < levels; ++k) {
        record->bidPrice.push_back(price - 0.01 * (k + 1));
        record->bidVolume.push_back(100 * (k + 1));
        record->offPrice.push_back(price + 0.01 * (k + 1));
        record->offVolume.push_back(200 * (k + 1));
    }
    return record;
}

bson::BSONObj cacheRequest(const std::string& stockCode, int metaId, long long period = kDayMs) {
    bson::BSONObjBuilder params;
    params.append("stockCode", stockCode);
    params.append("period", period);
    params.append("metaID", metaId);
    params.append("startTime", 0LL);
    params.append("endTime", LLONG_MAX);
    params.append("count", 100);
    params.append("drType", 1);
    return params.obj();
}

bson::BSONObj success(const bson::BSONObj& result, double priceTick) {
    bson::BSONObjBuilder reply;
    reply.append("status", 0);
    {
        bson::BSONObjBuilder params(reply.subobjStart("params"));
        params.append("result", result);
        params.append("priceTick", priceTick);
    }
    return reply.obj();
}

bson::BSONObj encoded(const std::string& code, int metaId, const quoter::QuoterRecords& records, double tick) {
    p4delta::ColumnOptions options;
    options.priceTick = tick;
    return p4delta::encodeQuoteColumns("SH", code, metaId, records, options);
}

class CachedSeries : public QuoteSubscriptionFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(QuoteSubscriptionFixture::SetUp());
        server().setQuoteSubscriber(m_source);
        m_source->m_cached["600000"] = dailyBars(3, 10.0);
        m_source->m_cached["600001"] = dailyBars(2, 20.0);
        m_backend->m_priceTicks["600000.SH"] = 0.05;
    }

    std::future<bson::BSONObj> callLater(const bson::BSONObj& params) {
        return std::async(std::launch::async, [this, params] { return call("requestFromCache", params); });
    }
};

// The handler only queues the read: while the quote source holds the read, no reply has come. The
// reply then comes with the codec's document of the read records (the data source's tick inside
// it as "PT", the precision 5 as "CP") and the reply's own price tick 0.0.
TEST_F(CachedSeries, TheReadRunsOnARequestThreadAndItsReplyComesLater) {
    m_source->closeReads();
    std::future<bson::BSONObj> reply = callLater(cacheRequest("600000.SH", 3001));
    ASSERT_TRUE(m_source->waitForCachedReads(1));
    EXPECT_EQ(reply.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    m_source->openReads();
    const bson::BSONObj answer = reply.get();
    EXPECT_TRUE(sameBytes(answer, success(encoded("600000", 3001, m_source->m_cached["600000"], 0.05), 0.0)));
    const bson::BSONObj result = answer["params"].Obj()["result"].Obj();
    EXPECT_DOUBLE_EQ(result["PT"].Double(), 0.05);
    EXPECT_EQ(result["CP"].Int(), 5);

    const auto reads = m_source->cachedReads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].thread.rfind("tickhub_req_", 0), 0u) << reads[0].thread;
    EXPECT_EQ(reads[0].meta, (quoter::TSMetaInfo{"SH", "600000", 3001, kDayMs}));
    EXPECT_EQ(reads[0].region.m_start.m_nTime, 0);
    EXPECT_EQ(reads[0].region.m_end.m_nTime, LLONG_MAX);
    EXPECT_EQ(reads[0].region.m_nCount, 100);
    EXPECT_EQ(reads[0].drType, 1);
}

// An instrument the data source has no tick of is encoded with the default 0.01.
TEST_F(CachedSeries, AnInstrumentWithoutTickIsEncodedInHundredths) {
    const bson::BSONObj answer = call("requestFromCache", cacheRequest("600001.SH", 3001));
    EXPECT_TRUE(sameBytes(answer, success(encoded("600001", 3001, m_source->m_cached["600001"], 0.01), 0.0)));
    EXPECT_DOUBLE_EQ(answer["params"].Obj()["result"].Obj()["PT"].Double(), 0.01);
}

TEST_F(CachedSeries, AStockCodeThatIsNotCodeDotMarketIsAnsweredAtOnceWithoutARead) {
    for (const char* code : {"600000", "A.B.SH", ""}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(sameBytes(call("requestFromCache", cacheRequest(code, 3001)), success(bson::BSONObj(), DBL_MAX)));
    }
    EXPECT_TRUE(m_source->cachedReads().empty());
}

TEST_F(CachedSeries, EveryMethodGivesTheSameAnswer) {
    const bson::BSONObj expected = success(encoded("600000", 3001, m_source->m_cached["600000"], 0.05), 0.0);
    EXPECT_TRUE(sameBytes(call("requestFromCache", cacheRequest("600000.SH", 3001)), expected)) << "no method";
    for (const int method : {0, 1, -7}) {
        SCOPED_TRACE(method);
        bson::BSONObjBuilder params;
        const bson::BSONObj request = cacheRequest("600000.SH", 3001);
        for (bson::BSONObjIterator fields(request); fields.more();) params.append(fields.next());
        params.append("method", method);
        EXPECT_TRUE(sameBytes(call("requestFromCache", params.obj()), expected));
    }
}

// Both reads are under way before either reply goes: each call still gets the reply of its own
// request, matched by seq.
TEST_F(CachedSeries, TwoRequestsBackToBackGetOneReplyEach) {
    m_source->closeReads();
    std::future<bson::BSONObj> first = callLater(cacheRequest("600000.SH", 3001));
    std::future<bson::BSONObj> second = callLater(cacheRequest("600001.SH", 3001));
    ASSERT_TRUE(m_source->waitForCachedReads(2));
    m_source->openReads();
    EXPECT_TRUE(sameBytes(first.get(), success(encoded("600000", 3001, m_source->m_cached["600000"], 0.05), 0.0)));
    EXPECT_TRUE(sameBytes(second.get(), success(encoded("600001", 3001, m_source->m_cached["600001"], 0.01), 0.0)));
}

TEST_F(CachedSeries, ThousandLevelDepthTravelsAsPlainArrays) {
    m_source->m_cached["600000"] = {depth(1000, 10.0, 2), std::make_shared<quoter::KLineData>(1500),
                                    depth(2000, 10.5, 0), depth(3000, 11.0, 1)};
    const bson::BSONObj expected = fromjson(R"({"version": "v2", "size": 4,
        "price": [10.0, 10.5, 11.0],
        "timeTag": [{"$numberLong": "1000"}, {"$numberLong": "2000"}, {"$numberLong": "3000"}],
        "bidPrice": [[9.99, 9.98], [], [10.99]], "bidVolume": [[100, 200], [], [100]],
        "offPrice": [[10.01, 10.02], [], [11.01]], "offVolume": [[200, 400], [], [200]]})");
    EXPECT_TRUE(sameBytes(call("requestFromCache", cacheRequest("600000.SH", 1803, 0)), success(expected, 0.0)));

    m_source->m_cached["600000"].clear();
    const bson::BSONObj empty = fromjson(R"({"version": "v2", "size": 0, "price": [], "timeTag": [],
        "bidPrice": [], "bidVolume": [], "offPrice": [], "offVolume": []})");
    EXPECT_TRUE(sameBytes(call("requestFromCache", cacheRequest("600000.SH", 1803, 0)), success(empty, 0.0)));
}

// A failed read, a codec refusal and a missing quote source each give one error reply with a text
// and a code; the request thread goes on serving the next read.
TEST_F(CachedSeries, FailuresAnswerWithStatusOneAndTheThreadGoesOn) {
    m_source->m_cached["600000"] = {std::make_shared<quoter::QuoterAllData>(1000)};
    EXPECT_TRUE(sameBytes(call("requestFromCache", cacheRequest("600000.SH", 3001)),
                          refusal("record 0 of the series is not a quoter::KLineData", p4delta::kErrorRecordKind)));

    m_source->m_strReadFailure = "the cache is gone";
    EXPECT_TRUE(sameBytes(call("requestFromCache", cacheRequest("600001.SH", 3001)),
                          refusal("the cache is gone", 300000)));
    m_source->m_strReadFailure.clear();

    server().setQuoteSubscriber(nullptr);
    EXPECT_TRUE(sameBytes(call("requestFromCache", cacheRequest("600001.SH", 3001)),
                          refusal("no quote source", 300000)));
    server().setQuoteSubscriber(m_source);
    EXPECT_TRUE(sameBytes(call("requestFromCache", cacheRequest("600001.SH", 3001)),
                          success(encoded("600001", 3001, m_source->m_cached["600001"], 0.01), 0.0)));
}

}  // namespace
}  // namespace tickhub_test
