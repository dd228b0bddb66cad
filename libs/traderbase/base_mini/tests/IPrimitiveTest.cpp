/*
 * Checks the answers IPrimitive gives when a host overrides nothing, and the way subQuote builds
 * on subscribeQuote. One helper class overrides nothing, the other overrides only the subscription
 * and records its arguments. subQuote passes its arguments to the virtual subscribeQuote and
 * returns a handle holding them together with the returned request id.
 */
#include "tbfunc/IPrimitive.h"

#include "utils/Clock.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace kdservice {
namespace {

// A host primitive that serves nothing: every answer comes from the default bodies.
class BarePrimitive final : public IPrimitive {};

// A primitive that hands out fixed request ids and remembers the subscription it was asked for.
class CountingPrimitive final : public IPrimitive {
public:
    int64_t subscribeQuote(int platform, const std::string& market, const std::string& code,
                           const QuoteCallback& callback) override {
        m_lastPlatform = platform;
        m_lastMarket = market;
        m_lastCode = code;
        m_lastCallback = callback;
        // Differs from the default answer of -1, so the id in the handle shows which
        // subscribeQuote ran.
        return 4242;
    }
    int m_lastPlatform = 0;
    std::string m_lastMarket, m_lastCode;
    QuoteCallback m_lastCallback;
};

TEST(IPrimitiveDefaults, AnswerWithTheDefaultValues) {
    // Fixes the time in milliseconds, which makes both time queries predictable: 1700000000999
    // gives 1700000000 in whole seconds and 1700000000.999 as a double.
    utils::ScopedTestClock clock(1700000000999);  // 2023-11-14 22:13:20.999 UTC
    BarePrimitive primitive;
    const auto account = boost::make_shared<CAccountInfo>();
    bool called = false;
    const IPrimitive::ReplyCallback callback = [&](utils::KDError, boost::shared_ptr<IData>) { called = true; };

    primitive.order(account, boost::make_shared<COrderInfo>(), callback, false, false);
    primitive.cancel(account, boost::make_shared<COrderInfo>(), callback, false, false);
    EXPECT_FALSE(called);  // accepted silently, never answered
    EXPECT_EQ(-1, primitive.subscribeQuote(11, "SH", "600000", {}));
    EXPECT_FALSE(primitive.queryQuote(11, "SH", "600000"));
    EXPECT_EQ("", primitive.getSessionTag(account));
    EXPECT_EQ(0, primitive.getRequestId(account));
    EXPECT_EQ(1700000000, primitive.getCurrentTime());  // whole seconds, never rounded up
    EXPECT_DOUBLE_EQ(1700000000.999, primitive.getCurrentTimeDouble());
    EXPECT_EQ("", primitive.getOrderAddr());
    EXPECT_EQ("", primitive.getTaskServerIp());
    EXPECT_TRUE(primitive.isConnected());
    EXPECT_EQ("", primitive.getTaskLocalInfo({1, 2}));
    EXPECT_FALSE(primitive.useMachTimeTranHkPriceType());
}

TEST(IPrimitiveSubQuote, DefaultSubscriptionGivesAHandleWithIdMinusOne) {
    BarePrimitive primitive;
    // The handle is non-null even though the default subscription answers -1, so a caller has to
    // look at m_nRequestId, not at the pointer, to tell whether an id was assigned.
    const auto request = primitive.subQuote(11, "SH", "600000", {});
    ASSERT_TRUE(request);
    EXPECT_EQ(-1, request->m_nRequestId);
    EXPECT_EQ(11, request->m_nPlatform);
    EXPECT_EQ("SH", request->m_strMarket);
    EXPECT_EQ("600000", request->m_strCode);
}

TEST(IPrimitiveSubQuote, GoesThroughTheOverriddenSubscription) {
    CountingPrimitive primitive;
    int snapshots = 0;
    // The lambda refers to the local counter, so the stored callback may be invoked only while
    // this test body is running.
    const auto request =
        primitive.subQuote(3, "SZ", "000001", [&](boost::shared_ptr<CPriceData>) { ++snapshots; });
    ASSERT_TRUE(request);
    EXPECT_EQ(4242, request->m_nRequestId);
    EXPECT_EQ(3, primitive.m_lastPlatform);
    EXPECT_EQ("SZ", primitive.m_lastMarket);
    EXPECT_EQ("000001", primitive.m_lastCode);
    // An empty std::function would throw when called, hence the fatal check before the next line.
    ASSERT_TRUE(primitive.m_lastCallback);
    primitive.m_lastCallback(boost::make_shared<CPriceData>());  // the caller's callback was handed on
    EXPECT_EQ(1, snapshots);
}

}  // namespace
}  // namespace kdservice
