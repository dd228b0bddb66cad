// The manager in the locator's slot with the host stand-in's services: the counter's sample stock
// account, its funds as the host's primitive publishes them, and the sample quotes of 600000.SH.
#include "caccountcalculatormgr/AccountCalculatorMgr.h"

#include "CounterSample.h"
#include "HostPrimitive.h"
#include "HostServices.h"
#include "SampleQuoteFeed.h"

#include "recordhub/DataCenter.h"
#include "tbfunc/TraderCenter.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cfloat>

namespace kdservice {
namespace {

// Runs a request through the real chain of locator, manager, calculator, data centre and quote,
// with fixture members that must outlive their registration in the locator.
class LotsizerEndToEnd : public ::testing::Test {
protected:
    // The feed comes first because the primitive and the instrument centre are both built on it,
    // and the accounts are opened before a request can look up their funds. The sample paths are
    // relative, so the test depends on the working directory. A failed ASSERT leaves the rest of
    // the set-up undone.
    void SetUp() override {
        std::string error;
        m_feed = host::SampleQuoteFeed::load("../samples", "SH", "600000", error);
        ASSERT_TRUE(m_feed) << error;
        host::CounterSample sample;
        ASSERT_TRUE(host::readCounterSample("../samples/counter", sample, error)) << error;
        m_primitive = boost::make_shared<host::HostPrimitive>(m_feed, m_counter);
        // The buy test reads the reply to its order right after the call returns, so replies have
        // to arrive within the call.
        m_primitive->setReplyMode(host::HostPrimitive::ReplyMode::Inline);
        m_primitive->openAccounts(sample);
        const auto locator = TraderCenter::instance();
        locator->setDataCenter(boost::make_shared<host::HostDataCenter>());
        locator->setInstCenter(boost::make_shared<host::HostInstrumentCenter>(m_feed));
        locator->setPrimitive(m_primitive);
        // The locator gets a bare pointer to a member of this fixture and does not keep it alive.
        locator->setCalculatorMgr(&m_manager);
        m_account->m_nBrokerType = sample.accounts[0].brokerType;
        m_account->m_nPlatformID = sample.accounts[0].platformId;
        m_account->m_strBrokerID = sample.accounts[0].brokerId;
        m_account->m_strAccountId = sample.accounts[0].account.id;
    }
    // Runs before the members are destroyed, so the locator never points to a dead manager, and
    // later tests in the process find its slots empty.
    void TearDown() override {
        const auto locator = TraderCenter::instance();
        locator->setCalculatorMgr(nullptr);
        locator->setPrimitive(nullptr);
        locator->setInstCenter(nullptr);
        locator->setDataCenter(nullptr);
    }
    // The orderable volume of a buy of 600000.SH, asked through the locator.
    int64_t buyVolume(double price, int priceType, std::string& msg) {
        CalcParameter param;
        param.m_pAccount = m_account;
        param.m_strMarket = "SH";
        param.m_strCode = "600000";
        param.m_eOperationType = EOperationType(18);
        param.m_dPrice = price;
        param.m_ePriceType = EPriceType(priceType);
        // The volume is left at its default: the answer is what the funds allow, not what was
        // requested.
        return TraderCenter::instance()->getCalculatorMgr()->getCanOrderVolume(param, msg, nullptr, nullptr);
    }

    std::shared_ptr<host::SampleQuoteFeed> m_feed;
    std::shared_ptr<host::BrokerCounter> m_counter = std::make_shared<host::BrokerCounter>();
    boost::shared_ptr<host::HostPrimitive> m_primitive;
    CAccountCalculatorMgr m_manager{0, false};
    boost::shared_ptr<CAccountInfo> m_account = boost::make_shared<CAccountInfo>();
};

// Follows one account through a quote and an order. The message string is shared by all the
// requests, so the final check for empty text covers each of them.
TEST_F(LotsizerEndToEnd, ABuyAnswersTheCountersAvailableFundsAndFallsWhenABuyHoldsFundsBack) {
    std::string msg;
    EXPECT_EQ(10000, buyVolume(10, 11, msg));  // 100000 over 10.00
    EXPECT_EQ(9000, buyVolume(11, 11, msg));   // 9090 in whole lots

    // Waiting for the feed to go idle before reading the latest quote makes sure that the expected
    // price and the one the calculator sees are the same.
    ASSERT_TRUE(m_feed->publishNext());
    m_feed->waitUntilIdle();
    const double last = m_feed->latest()->m_dLastPrice;
    // Reckons the expected volume apart from the calculator's own helper: cut to an integer, then
    // down to a multiple of 100, so 9090 becomes 9000.
    const auto wholeLots = [](double funds, double price) {
        const auto volume = static_cast<int64_t>(funds / price);
        return volume - volume % 100;
    };
    // Price type 5 with an unset price makes the calculator take the last price of the quote; type
    // 11 above used the price given.
    EXPECT_EQ(wholeLots(100000, last), buyVolume(DBL_MAX, 5, msg)) << "priced at the last price " << last;

    auto order = boost::make_shared<COrderInfo>();
    order->m_accountInfo = m_account;
    order->m_strMarket = "SH";
    order->m_strCode = "600000";
    order->m_eOperationType = EOperationType(18);
    order->m_nVolume = 3000;
    order->m_dPrice = 10;
    order->m_zuTag = boost::make_shared<CZuOrderTag>();
    // The order carries a request id drawn from the same primitive that it is then sent through.
    order->m_zuTag->m_nRequestId = m_primitive->getRequestId(m_account);
    // Starts as a failure, so the assertion after the order also fails if the callback is never
    // called.
    utils::KDError error(-1, "no reply");
    m_primitive->order(m_account, order, [&](utils::KDError e, boost::shared_ptr<IData>) { error = e; }, false, false);
    ASSERT_TRUE(error.isSuccess()) << error.errorMsg();

    // The order of 3000 at 10 holds back 30000 of the 100000.
    EXPECT_EQ(7000, buyVolume(10, 11, msg));  // 70000 left over 10.00
    EXPECT_EQ(wholeLots(70000, last), buyVolume(DBL_MAX, 5, msg));
    EXPECT_EQ("", msg);
}

}  // namespace
}  // namespace kdservice
