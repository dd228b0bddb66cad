// Whole-market subscriptions over a real RPC connection with a fake data backend: how a list
// becomes one member per market, which deliveries become pushes and under which keys, what a
// refused market does, and how the composite ends.
#include "QuoteSubscriptionFixture.h"

#include "quoterecorddocs.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <bson/Json.h>
#include <gtest/gtest.h>

namespace tickhub_test {
namespace {

using bson::fromjson;
using Ticks = std::vector<std::shared_ptr<quoter::QuoterAllData>>;
using Codes = std::vector<std::string>;

// Each record carries the same fixed time, so tests tell records apart by lastPrice alone.
std::shared_ptr<quoter::QuoterAllData> tick(double lastPrice) {
    auto made = std::make_shared<quoter::QuoterAllData>(1766107800000);
    made->lastPrice = lastPrice;
    return made;
}

// The keys of a pushWholeQuote's datas, in order, and its seq.
Codes keysOf(const bson::BSONObj& push) {
    Codes keys;
    // The iterator follows the order in which the fields are stored, so comparing the result also
    // checks the order of the codes in the push.
    for (bson::BSONObjIterator fields(push["params"].Obj()["datas"].Obj()); fields.more();)
        keys.push_back(fields.next().fieldName());
    return keys;
}

class WholeQuoteSubscriptions : public QuoteSubscriptionFixture {};

TEST_F(WholeQuoteSubscriptions, AListBecomesOneMemberPerMarketInAscendingOrder) {
    // A bare market takes in single codes of that market, whichever comes first, and its empty
    // code list stands for the whole market. Otherwise the codes are grouped by market, sorted and
    // stripped of duplicates: 000002.SZ given twice leaves 000001 and 000002 under SZ.
    const struct {
        Codes request;
        std::vector<std::pair<std::string, Codes>> members;  // market, codes asked for
    } cases[] = {
        {{"SH"}, {{"SH", {}}}},
        {{"600000.SH", "SH"}, {{"SH", {}}}},
        {{"SH", "600000.SH"}, {{"SH", {}}}},
        {{"000002.SZ", "600000.SH", "000001.SZ", "000002.SZ"}, {{"SH", {"600000"}}, {"SZ", {"000001", "000002"}}}},
        // An entry with two dots names a market, the whole entry as its text.
        {{"1.2.SH"}, {{"1.2.SH", {}}}},
        {{}, {}},
    };
    // The subscriptions of earlier cases stay open, so the backend's list keeps growing and each
    // case looks only at the entries from made on. The fourth case starts at made = 3 and checks
    // entries 3 (SH) and 4 (SZ).
    size_t made = 0;
    long long id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.size() ? c.request[0] : "(empty)");
        // Each call takes the next id, even the empty list, which reaches the backend with no
        // request at all.
        EXPECT_EQ(wholeSeq(c.request), ++id);
        const auto pushes = m_backend->pushes();
        ASSERT_EQ(pushes.size(), made + c.members.size());
        for (size_t i = 0; i < c.members.size(); ++i) {
            const kolm::PushQuoteParam& param = pushes[made + i].param;
            EXPECT_TRUE(param.m_bSubscribe);
            EXPECT_EQ(param.m_strMarket, c.members[i].first);
            EXPECT_EQ(param.m_vecCodes, c.members[i].second);
        }
        made = pushes.size();
    }
    // Ids 1 to 6 are all listed, including the last one, which has no members.
    std::vector<int> all;
    for (int i = 1; i <= static_cast<int>(id); ++i) all.push_back(i);
    EXPECT_EQ(allIds(), all);
}

TEST_F(WholeQuoteSubscriptions, AWholeMarketPushesEveryDeliveredCodeUnderCodeDotMarket) {
    utils::ScopedLogCapture log;
    ASSERT_EQ(wholeSeq({"SH"}), 1);
    EXPECT_EQ(log.matching("IPythonApiServer::subscribeWholeQuote, taskID:1, stocks:SH").size(), 1u);
    const auto first = tick(10.5);
    // The second code comes with a null record. It must still be pushed, with an empty document as
    // its value, not dropped.
    ASSERT_TRUE(m_backend->deliver(0, {"600000", "600004"}, {first, nullptr}));
    const auto pushes = m_pushes.waitFor(1);
    ASSERT_EQ(pushes.size(), 1u);
    bson::BSONObjBuilder datas;
    // The expected value comes from the same conversion the server's documents are compared with,
    // so this test pins the keys and the message around the record, not the record's fields.
    datas.append("600000.SH", se::quoteRecordDocument(3000, first));
    datas.append("600004.SH", bson::BSONObj());
    bson::BSONObjBuilder expected;
    expected.append("method", "pushWholeQuote");
    {
        // The inner builder writes into the buffer of expected, and the block ends it so that
        // params is closed before expected.obj() is taken.
        bson::BSONObjBuilder params(expected.subobjStart("params"));
        params.append("seq", 1LL);
        params.append("datas", datas.obj());
    }
    EXPECT_TRUE(sameBytes(pushes[0], expected.obj()));
}

// Deliveries that push nothing are told apart by the next one, which is the first push.
TEST_F(WholeQuoteSubscriptions, OnlyTheMembersCodesArePushedAndUnfitDeliveriesPushNothing) {
    ASSERT_EQ(wholeSeq({"000005.SZ", "000001.SZ", "000002.SZ", "600000.SH"}), 1);
    // Members are made in ascending market order, so SH is entry 0 although the request names SZ
    // first.
    const size_t sh = 0, sz = 1;
    // A true result only means that the subscription is still open, not that something was pushed.
    // Two codes with one record cannot be paired, so the whole delivery is dropped.
    EXPECT_TRUE(m_backend->deliver(sz, {"000001", "000002"}, {tick(1)}));           // unequal lists
    EXPECT_TRUE(m_backend->deliver(sz, {"000003", "000004"}, {tick(1), tick(2)}));  // none of its codes
    EXPECT_TRUE(m_backend->deliver(sz, {}, {}));                                    // empty
    // Of the four codes only 000001 and 000005 were asked for. 000002 was asked for but is not in
    // this delivery, so it gets no key.
    EXPECT_TRUE(m_backend->deliver(sz, {"000001", "000003", "000005", "000007"}, {tick(1), tick(3), tick(5), tick(7)}));
    EXPECT_TRUE(m_backend->deliver(sh, {"600000", "600004"}, {tick(8), tick(9)}));
    const auto pushes = m_pushes.waitFor(2);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(keysOf(pushes[0]), (Codes{"000001.SZ", "000005.SZ"}));
    // The price shows that each code keeps its own record after the filtering: pairing by position
    // among the kept codes would give 3 here, not 5.
    EXPECT_EQ(pushes[0]["params"].Obj()["datas"].Obj()["000005.SZ"].Obj()["lastPrice"].numberDouble(), 5.0);
    EXPECT_EQ(keysOf(pushes[1]), (Codes{"600000.SH"}));
    EXPECT_EQ(pushes[1]["params"].Obj()["seq"].numberLong(), 1);
}

TEST_F(WholeQuoteSubscriptions, UnsubscribeEndsEveryMemberOnce) {
    ASSERT_EQ(wholeSeq({"600000.SH", "000001.SZ"}), 1);
    unsubscribe(1);
    // Repeating the call must not end the members again: each ended count below stays at 1.
    unsubscribe(1);
    for (const auto& push : m_backend->pushes()) EXPECT_EQ(push.ended, 1) << push.param.m_strMarket;
    // Once ended, a subscription takes no more deliveries, and the fake reports that with false.
    EXPECT_FALSE(m_backend->deliver(0, {"600000"}, {tick(1)}));
    EXPECT_EQ(allIds(), std::vector<int>{});
}

TEST_F(WholeQuoteSubscriptions, ARefusedMarketIsLeftUnsubscribedWithAWarning) {
    m_backend->m_refusedMarkets = {"BJ"};
    utils::ScopedLogCapture log;
    // One accepted market is enough for the call to succeed and keep its id.
    ASSERT_EQ(wholeSeq({"SH", "830799.BJ"}), 1);
    const auto warned = log.matching("IPythonApiServer::subscribeWholeQuote refused, taskID:1, market:BJ");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].level, utils::LOG_WARN);
    EXPECT_EQ(allIds(), std::vector<int>{1});
    unsubscribe(1);
    const auto pushes = m_backend->pushes();
    ASSERT_EQ(pushes.size(), 2u);
    // The fake records refused requests too, and BJ sorts before SH, so the refused one is entry
    // 0.
    EXPECT_EQ(pushes[0].param.m_strMarket, "BJ");
    EXPECT_EQ(pushes[0].ended, 0);  // never given a handle, never ended
    EXPECT_EQ(pushes[1].ended, 1);
}

TEST_F(WholeQuoteSubscriptions, WhenEveryMarketIsRefusedTheCallFailsAndItsIdIsUsedUp) {
    m_backend->m_refusedMarkets = {"BJ", "XX"};
    // The refusal names the markets in ascending order joined by a comma, so XX before BJ in the
    // request reads BJ,XX.
    EXPECT_TRUE(sameBytes(subscribeWhole({"XX", "830799.BJ"}), refusal("[qalvo]subscribe failed, meta:3000, market:BJ,XX")));
    EXPECT_EQ(allIds(), std::vector<int>{});
    // The failed call used id 1 without leaving it in the list, so the next subscription gets 2.
    EXPECT_EQ(wholeSeq({"SH"}), 2);
    EXPECT_EQ(allIds(), std::vector<int>{2});
}

}  // namespace
}  // namespace tickhub_test
