#include "HostPrimitive.h"

#include "corerecs/OrderResp.h"
#include "dealrecs/Positions.h"
#include "recordhub/DataCenter.h"

#include "utils/Hash.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace host {
namespace {

class HostPrimitiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        CounterSample sample;
        std::string error;
        ASSERT_TRUE(readCounterSample("../samples/counter", sample, error)) << error;
        m_primitive.openAccounts(sample);
        m_account->m_nBrokerType = 2;
        m_account->m_strBrokerID = "sample_broker";
        m_account->m_strAccountId = "sample_account";
    }
    boost::shared_ptr<kdservice::COrderInfo> order(int op, int volume, double price, const std::string& code = "600000") {
        auto order = boost::make_shared<kdservice::COrderInfo>();
        order->m_accountInfo = m_account;
        order->m_strMarket = code == "600000" ? "SH" : "SZ";
        order->m_strCode = code;
        order->m_eOperationType = kdservice::EOperationType(op);
        order->m_nVolume = volume;
        order->m_dPrice = price;
        order->m_zuTag = boost::make_shared<kdservice::CZuOrderTag>();
        order->m_zuTag->m_nRequestId = m_primitive.getRequestId(m_account);
        return order;
    }
    // Sends the order and waits for its one reply.
    std::pair<utils::KDError, boost::shared_ptr<kdservice::IData>> send(const boost::shared_ptr<kdservice::COrderInfo>& o) {
        std::vector<std::pair<utils::KDError, boost::shared_ptr<kdservice::IData>>> replies;
        m_primitive.order(m_account, o, [&](utils::KDError e, boost::shared_ptr<kdservice::IData> r) { replies.emplace_back(e, r); },
                          false, false);
        m_primitive.waitUntilReplied();
        EXPECT_EQ(1u, replies.size());
        return replies.empty() ? std::make_pair(utils::KDError(), boost::shared_ptr<kdservice::IData>()) : replies[0];
    }
    boost::shared_ptr<kdservice::CAccountData> data() {
        return kdservice::DataCenter::instance()->checkAccount(m_account->getHashKey(0));
    }

    std::shared_ptr<BrokerCounter> m_counter = std::make_shared<BrokerCounter>();
    HostPrimitive m_primitive{nullptr, m_counter};
    boost::shared_ptr<kdservice::CAccountInfo> m_account = boost::make_shared<kdservice::CAccountInfo>();
};

TEST_F(HostPrimitiveTest, TheCountersChecksAnswerWithTheirOwnIdsAndTexts) {
    const struct {
        int op;
        int volume;
        double price;
        const char* code;
        int id;
        const char* text;
    } cases[] = {
        {kdservice::OPT_BUY, 150, 10.35, "600000", COUNTER_BAD_VOLUME, "volume 150 is not whole lots of 100"},
        {kdservice::OPT_BUY, 0, 10.35, "600000", COUNTER_BAD_VOLUME, "volume must be greater than 0"},
        {kdservice::OPT_BUY, 100, 10.355, "600000", COUNTER_BAD_PRICE, "price 10.355 is not on the tick 0.01"},
        {kdservice::OPT_BUY, 100, 11.04, "600000", COUNTER_BAD_PRICE, "price 11.04 is above the upper limit 11.03"},
        {kdservice::OPT_SELL, 100, 9.02, "600000", COUNTER_BAD_PRICE, "price 9.02 is below the lower limit 9.03"},
        {kdservice::OPT_BUY, 100, 10, "000002", COUNTER_UNKNOWN_INSTRUMENT, "unknown instrument 000002.SZ"},
        {kdservice::OPT_BUY, 10000, 10.35, "600000", COUNTER_NO_FUNDS, "not enough funds"},
        {kdservice::OPT_SELL, 5001, 10.35, "600000", COUNTER_NO_POSITION, "not enough position"},
    };
    for (const auto& c : cases) {
        const auto reply = send(order(c.op, c.volume, c.price, c.code));
        EXPECT_EQ(utils::KDError(c.id, c.text), reply.first) << c.text;
        EXPECT_FALSE(reply.second);
    }
    EXPECT_TRUE(m_counter->orders("sample_account").empty());
}

TEST_F(HostPrimitiveTest, AnAcceptedOrderCarriesItsNumberAndFreezesWhatItNeedsInTheStore) {
    const auto sell = order(kdservice::OPT_SELL, 150, 10.35);  // sells need no whole lots
    const auto reply = send(sell);
    ASSERT_TRUE(reply.first.isSuccess()) << reply.first.errorMsg();
    EXPECT_EQ(std::to_string(int64_t(utils::hash(sell->getKey()))), sell->m_zuTag->m_strOrderNumber);
    const auto resp = boost::dynamic_pointer_cast<kdservice::OrderResp>(reply.second);
    ASSERT_TRUE(resp && resp->m_bSuccess);
    EXPECT_EQ("1", resp->m_strOrderRef);
    ASSERT_EQ(1u, resp->m_items.size());
    EXPECT_EQ(1, boost::dynamic_pointer_cast<kdservice::StockOrderResp>(resp->m_items[0])->m_nOrderID);
    boost::shared_ptr<kdservice::CPosition> position;
    ASSERT_TRUE(data()->getData(kdservice::CPosition::genKey(0, 0, "600000", m_account, 48), position));
    EXPECT_EQ(5000, position->m_nVolume);
    EXPECT_EQ(4850, position->m_nCanUseVolume);

    EXPECT_TRUE(send(order(kdservice::OPT_BUY, 1000, 10.35)).first.isSuccess());
    EXPECT_DOUBLE_EQ(100000 - 10350, data()->getAccountDetail()->m_dAvailable);
}

TEST_F(HostPrimitiveTest, CancelsEndWorkingOrdersOnlyAndRequestIdsNeverRepeat) {
    const auto buy = order(kdservice::OPT_BUY, 100, 10.35);
    ASSERT_TRUE(send(buy).first.isSuccess());
    std::vector<utils::KDError> errors;
    const auto cancel = [&](const boost::shared_ptr<kdservice::COrderInfo>& o) {
        m_primitive.cancel(m_account, o, [&](utils::KDError e, boost::shared_ptr<kdservice::IData>) { errors.push_back(e); },
                           false, false);
        m_primitive.waitUntilReplied();
    };
    cancel(buy);
    cancel(buy);
    cancel(order(kdservice::OPT_BUY, 100, 10.35));  // never placed
    ASSERT_EQ(3u, errors.size());
    EXPECT_TRUE(errors[0].isSuccess());
    EXPECT_EQ(COUNTER_NO_WORKING_ORDER, errors[1].errorID());
    EXPECT_EQ(COUNTER_NO_WORKING_ORDER, errors[2].errorID());
    EXPECT_EQ(host::OrderState::Cancelled, m_counter->orders("sample_account")[0].state);
    EXPECT_DOUBLE_EQ(100000, data()->getAccountDetail()->m_dAvailable);

    const int first = m_primitive.getRequestId(m_account);
    EXPECT_EQ(first + 1, m_primitive.getRequestId(m_account));
}

TEST_F(HostPrimitiveTest, HeldAndScriptedRepliesComeWhenTheTestSays) {
    m_primitive.setReplyMode(HostPrimitive::ReplyMode::Held);
    m_primitive.scriptNextReply(utils::KDError(7, "scripted"), nullptr);
    std::vector<utils::KDError> errors;
    const auto callback = [&](utils::KDError e, boost::shared_ptr<kdservice::IData>) { errors.push_back(e); };
    m_primitive.order(m_account, order(kdservice::OPT_BUY, 100, 10.35), callback, false, false);
    m_primitive.order(m_account, order(kdservice::OPT_BUY, 100, 10.35), callback, false, false);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(1u, m_counter->orders("sample_account").size()) << "the scripted reply stood for the counter";
    EXPECT_EQ(2u, m_primitive.releaseHeldReplies());
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ(utils::KDError(7, "scripted"), errors[0]);
    EXPECT_TRUE(errors[1].isSuccess());
}

}  // namespace
}  // namespace host
