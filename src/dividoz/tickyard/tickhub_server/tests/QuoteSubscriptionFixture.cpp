/*
 * Runs a quote server against a fake data source and backend and wraps its subscription calls.
 * SetUp puts the fakes in place before the server starts, and TearDown takes them out after the
 * base class has released it. The request helpers build a parameter document, send it through
 * call() and return the raw reply, which seqOf reads and refusal's result can be compared with.
 */
#include "QuoteSubscriptionFixture.h"

#include "feedwell/QuoteSource.h"
#include "utils/DateTime.h"

namespace tickhub_test {

const long long QuoteSubscriptionFixture::kLastTradeDate = utils::timeToMilliseconds(20251219, 0);

void QuoteSubscriptionFixture::SetUp() {
    // A fatal failure in the base SetUp returns from that function alone; the macro makes this one
    // return too.
    ASSERT_NO_FATAL_FAILURE(ApiServerFixture::SetUp());
    m_backend->m_lastTradeDates = {{"SH", kLastTradeDate}, {"SZ", kLastTradeDate}};
    kolm::setQuoteSubscriber(m_source);
    kolm::installFeedBackend(m_backend);
    client().setPushHandler(m_pushes.handler());
    m_server = &startQuoteServer();
}

void QuoteSubscriptionFixture::TearDown() {
    // The server is released first: its subscriptions end at the fakes.
    ApiServerFixture::TearDown();
    kolm::setQuoteSubscriber(nullptr);
    kolm::installFeedBackend(nullptr);
}

bson::BSONObj QuoteSubscriptionFixture::subscribe(const bson::BSONObj& meta, const bson::BSONObj& region, int count) {
    bson::BSONObjBuilder params;
    params.append("meta", meta);
    params.append("region", region);
    params.append("count", count);
    return call("subscribeQuote", params.obj());
}

bson::BSONObj QuoteSubscriptionFixture::subscribeWhole(const std::vector<std::string>& codes) {
    bson::BSONObjBuilder params;
    {
        // The array is closed when the builder is destroyed, so this block must end before
        // params.obj().
        bson::BSONArrayBuilder list(params.subarrayStart("codes"));
        for (const std::string& code : codes) list.append(code);
    }
    return call("subscribeWholeQuote", params.obj());
}

bson::BSONObj QuoteSubscriptionFixture::unsubscribe(long long id) {
    bson::BSONObjBuilder params;
    params.append("seq", id);
    return call("unsubscribeQuote", params.obj());
}

long long QuoteSubscriptionFixture::seqOf(const bson::BSONObj& reply) {
    // -100 stays distinct from the -1 that the server gives a connection without a session.
    if (reply["status"].numberInt() != 0) return -100;
    return reply["params"].Obj()["seq"].numberLong();
}

std::vector<int> QuoteSubscriptionFixture::allIds() {
    std::vector<int> ids;
    const bson::BSONObj reply = call("getAllSubscribeQuote", bson::BSONObj());
    for (const bson::BSONElement& id : reply["params"].Obj()["result"].Array()) ids.push_back(id.Int());
    return ids;
}

bson::BSONObj QuoteSubscriptionFixture::refusal(const std::string& message, int code) {
    bson::BSONObjBuilder reply;
    reply.append("status", 1);
    {
        // Needs its own block for the same reason as the array in subscribeWhole.
        bson::BSONObjBuilder params(reply.subobjStart("params"));
        params.append("error", message);
        params.append("code", code);
    }
    return reply.obj();
}

}  // namespace tickhub_test
