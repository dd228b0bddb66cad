#include "BrokerCounter.h"

#include <gtest/gtest.h>

#include <limits>

namespace host {
namespace {

class BrokerCounterTest : public ::testing::Test {
protected:
    void SetUp() override { m_counter.addAccount({"A1", "pw", 10000, {{"rb2410", 5}}}); }

    CounterOrderRequest order(OrderSide side, double price, int64_t volume, const std::string& account = "A1") {
        CounterOrderRequest request;
        request.accountId = account;
        request.exchangeId = "SF";
        request.instrumentId = "rb2410";
        request.orderRef = "7";
        request.side = side;
        request.price = price;
        request.volume = volume;
        return request;
    }

    double funds() {
        CounterAccount account;
        EXPECT_TRUE(m_counter.account("A1", account));
        return account.funds;
    }

    BrokerCounter m_counter;
};

TEST_F(BrokerCounterTest, LoginNeedsTheAccountsOwnPasswordAndSaysTheSameForAnUnknownAccount) {
    std::string error;
    EXPECT_TRUE(m_counter.checkLogin("A1", "pw", error));
    std::string wrongPassword, unknownAccount;
    EXPECT_FALSE(m_counter.checkLogin("A1", "PW", wrongPassword));
    EXPECT_FALSE(m_counter.checkLogin("B2", "pw", unknownAccount));
    EXPECT_EQ(wrongPassword, unknownAccount);
    EXPECT_FALSE(wrongPassword.empty());
}

TEST_F(BrokerCounterTest, RefusedOrdersChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        CounterOrderRequest request;
        std::string error;
    } cases[] = {
        {order(OrderSide::Buy, 10, 0), "volume must be greater than 0"},
        {order(OrderSide::Buy, 10, -1), "volume must be greater than 0"},
        {order(OrderSide::Buy, 0, 1), "price must be greater than 0"},
        {order(OrderSide::Buy, -1, 1), "price must be greater than 0"},
        {order(OrderSide::Buy, nan, 1), "price must be greater than 0"},
        {order(OrderSide::Buy, 10, 1, "B2"), "unknown account B2"},
        // 10000 available: 1001 * 10 is one lot too many.
        {order(OrderSide::Buy, 10, 1001), "not enough funds"},
        {order(OrderSide::Sell, 10, 6), "not enough position"},
    };
    for (const auto& c : cases) {
        std::string sysId, error;
        EXPECT_FALSE(m_counter.placeOrder(c.request, sysId, error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(sysId.empty());
    }
    EXPECT_EQ(funds(), 10000);
    EXPECT_TRUE(m_counter.orders("A1").empty());
}

TEST_F(BrokerCounterTest, ABuyHoldsItsFundsBackAndItsFillAddsThePosition) {
    std::string sysId, error;
    ASSERT_TRUE(m_counter.placeOrder(order(OrderSide::Buy, 10, 1000), sysId, error)) << error;
    EXPECT_EQ(sysId, "1");
    EXPECT_EQ(funds(), 0);
    // Everything is held back now: the next lot is refused.
    std::string second;
    EXPECT_FALSE(m_counter.placeOrder(order(OrderSide::Buy, 10, 1), second, error));

    CounterFill fill;
    ASSERT_TRUE(m_counter.fill(sysId, fill));
    EXPECT_EQ(fill.order.state, OrderState::Filled);
    EXPECT_EQ(fill.volume, 1000);
    EXPECT_EQ(fill.tradeId, "1");
    CounterAccount account;
    ASSERT_TRUE(m_counter.account("A1", account));
    EXPECT_EQ(account.positions["rb2410"], 1005);
    EXPECT_FALSE(m_counter.fill(sysId, fill)) << "a filled order fills once";
}

TEST_F(BrokerCounterTest, WorkingSellsHoldTheirVolumeAndTheirFillPaysTheFunds) {
    std::string first, second, error;
    ASSERT_TRUE(m_counter.placeOrder(order(OrderSide::Sell, 20, 3), first, error));
    EXPECT_FALSE(m_counter.placeOrder(order(OrderSide::Sell, 20, 3), second, error)) << "3 of 5 are held back";
    EXPECT_EQ(error, "not enough position");
    CounterFill fill;
    ASSERT_TRUE(m_counter.fill(first, fill));
    EXPECT_EQ(funds(), 10060);
    CounterAccount account;
    ASSERT_TRUE(m_counter.account("A1", account));
    EXPECT_EQ(account.positions["rb2410"], 2);
}

TEST_F(BrokerCounterTest, CancelEndsAWorkingOrderOnlyAndReleasesItsFunds) {
    std::string sysId, error;
    ASSERT_TRUE(m_counter.placeOrder(order(OrderSide::Buy, 10, 100), sysId, error));
    EXPECT_FALSE(m_counter.cancel("B2", sysId, error)) << "another account's order";
    EXPECT_FALSE(m_counter.cancel("A1", "01", error)) << "not the sys id as given";
    ASSERT_TRUE(m_counter.cancel("A1", sysId, error)) << error;
    EXPECT_EQ(funds(), 10000);
    EXPECT_FALSE(m_counter.cancel("A1", sysId, error));
    EXPECT_EQ(error, "order 1 has finished");
    CounterFill fill;
    EXPECT_FALSE(m_counter.fill(sysId, fill)) << "a cancelled order does not fill";
    const auto orders = m_counter.orders("A1");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].state, OrderState::Cancelled);
}

}  // namespace
}  // namespace host
