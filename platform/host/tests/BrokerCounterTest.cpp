/*
 * Checks how the broker counter moves an account's money and volume between available, held back
 * and settled while orders are placed, filled, matched or cancelled. The tests start from account
 * A1 with 10000 in funds and 5 of rb2410, place orders through placeOrder, and use the sys id it
 * gives out to fill or cancel an order later. Fills come in two ways: fill settles the whole rest
 * of one named order, while match lets a quote's best level fill the working orders its price
 * reaches. The expected amounts are worked out from that starting account, so a change to it
 * shifts them.
 */
#include "BrokerCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace host {
namespace {

class BrokerCounterTest : public ::testing::Test {
protected:
    // The braces hold the id, password, funds and positions. The positions' cost, a fifth part, is
    // left out, so the 5 held start without one. gtest builds a fresh fixture for each test, so no
    // orders carry over and a test may expect its first sys id to be "1".
    void SetUp() override { m_counter.addAccount({"A1", "pw", 10000, {{"rb2410", 5}}}); }

    // Builds a request without placing it. The orders share one orderRef, which the counter
    // accepts even for two working orders, so the tests tell orders apart by sys id.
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

    // Reads what A1 can still spend; the amount held back for a working buy is already off this
    // figure. The check is an EXPECT because gtest's ASSERT macros only work in functions that
    // return void.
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
    // Equal texts keep the message from telling whether an account exists.
    EXPECT_EQ(wrongPassword, unknownAccount);
    EXPECT_FALSE(wrongPassword.empty());
}

TEST_F(BrokerCounterTest, RefusedOrdersChangeNothing) {
    // Comparisons such as nan <= 0 are false, so a price check written that way would let this
    // order through; it has to be refused for not being above 0.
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
    // One look after the loop covers all the cases: funds held back or an order kept by a refusal
    // would still show here.
    EXPECT_EQ(funds(), 10000);
    EXPECT_TRUE(m_counter.orders("A1").empty());
}

TEST_F(BrokerCounterTest, NoOrderOfAnInstrumentGoesAboveItsLargestVolume) {
    CounterInstrument instrument;
    instrument.exchangeId = "SF";
    instrument.instrumentId = "rb2410";
    instrument.priceTick = 1;
    instrument.maxVolume = 3;
    m_counter.addInstrument(instrument);
    // An order of 4 passes the other checks on both sides, as it costs 40 of 10000 and 5 are held,
    // so only the volume limit can refuse it. An order of exactly 3 is accepted.
    for (const auto side : {OrderSide::Buy, OrderSide::Sell}) {
        std::string sysId, error;
        // Starts as accepted, so the check below shows that the refusal itself wrote its code.
        CounterRefusal refusal = COUNTER_ACCEPTED;
        EXPECT_FALSE(m_counter.placeOrder(order(side, 10, 4), sysId, error, &refusal));
        EXPECT_EQ(COUNTER_BAD_VOLUME, refusal);
        EXPECT_EQ("volume 4 is above the largest order of 3", error);
        EXPECT_TRUE(m_counter.placeOrder(order(side, 10, 3), sysId, error)) << error;
    }
    EXPECT_EQ(2u, m_counter.orders("A1").size());
}

TEST_F(BrokerCounterTest, ABuyHoldsItsFundsBackAndItsFillAddsThePosition) {
    std::string sysId, error;
    // 10 x 1000 is exactly the 10000 available, so an order may use up the funds; they leave the
    // available figure on placing, not on filling.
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
    // 10000 + 3 x 20.
    EXPECT_EQ(funds(), 10060);
    CounterAccount account;
    ASSERT_TRUE(m_counter.account("A1", account));
    EXPECT_EQ(account.positions["rb2410"], 2);
}

// The valuation follows the account through a buy and a sell: the working buy's funds are frozen,
// its fill adds its cost, a working sell freezes volume, and a fill that sells takes its share of
// the cost out; money figures are to the cent.
TEST_F(BrokerCounterTest, ValuationFollowsTheFundsCostAndFrozenPartsOfTheAccount) {
    // Adding an id that exists replaces the account from SetUp: the position stays 5 instead of
    // growing to 10, and now has a cost of 48.
    m_counter.addAccount({"A1", "pw", 10000, {{"rb2410", 5}}, {{"rb2410", 48}}});  // 5 bought at 9.60
    // Four decimals make the rounding to cents visible in the market values.
    const CounterLastPrice price = [](const std::string&, const std::string& instrument) {
        return instrument == "rb2410" ? 10.0123 : 0.0;
    };
    const auto valued = [&] {
        CounterValuation valuation;
        EXPECT_TRUE(m_counter.valuation("A1", price, valuation));
        return valuation;
    };
    std::string buy, sell, error;
    ASSERT_TRUE(m_counter.placeOrder(order(OrderSide::Buy, 10, 100), buy, error)) << error;
    CounterValuation working = valued();
    EXPECT_EQ(working.available, 9000);
    EXPECT_EQ(working.frozenFunds, 1000);
    ASSERT_EQ(working.holdings.size(), 1u);
    EXPECT_EQ(working.holdings[0].marketValue, 50.06) << "5 x 10.0123 = 50.0615";
    EXPECT_EQ(working.holdings[0].openPrice, 9.6);
    // 9000 available + 1000 frozen + 50.06 market value: money held for a working buy still counts
    // as the account's.
    EXPECT_EQ(working.totalAssets, 10050.06);

    CounterFill fill;
    // This overload takes the fill price. The order held 100 x 10 = 1000 and pays 950, so 50 goes
    // back and 9000 becomes 9050.
    ASSERT_TRUE(m_counter.fill(buy, 9.5, fill));
    ASSERT_TRUE(m_counter.placeOrder(order(OrderSide::Sell, 11, 45), sell, error)) << error;
    const CounterValuation bought = valued();
    ASSERT_EQ(bought.holdings.size(), 1u);
    const CounterHolding& holding = bought.holdings[0];
    EXPECT_EQ(holding.instrumentId, "rb2410");
    EXPECT_EQ(holding.volume, 105);
    EXPECT_EQ(holding.frozen, 45);
    EXPECT_EQ(holding.canUse, 60);
    EXPECT_EQ(holding.cost, 998) << "48 + 100 x 9.5";
    // The open price is not rounded to the cent, unlike the cost and the market value.
    EXPECT_DOUBLE_EQ(holding.openPrice, 998.0 / 105);
    EXPECT_EQ(holding.lastPrice, 10.0123);
    EXPECT_EQ(holding.marketValue, 1051.29) << "105 x 10.0123 = 1051.2915";
    EXPECT_EQ(bought.available, 9050) << "the buy got back what it paid below its price";
    EXPECT_EQ(bought.frozenFunds, 0);
    EXPECT_EQ(bought.marketValue, 1051.29);
    // 9050 + 1051.29: the 45 frozen by the working sell stay in the market value until they are
    // sold.
    EXPECT_EQ(bought.totalAssets, 10101.29);

    // Without a price, fill settles at the order's own: 45 x 11 = 495, which takes the available
    // funds from 9050 to 9545.
    ASSERT_TRUE(m_counter.fill(sell, fill));
    const CounterValuation sold = valued();
    EXPECT_EQ(sold.holdings[0].volume, 60);
    EXPECT_EQ(sold.holdings[0].frozen, 0);
    EXPECT_EQ(sold.holdings[0].cost, 570.29) << "998 x 60 / 105 = 570.2857";
    EXPECT_EQ(sold.available, 9545);
}

// A price that is none (0, below 0, not a number, infinite) values the position at 0; the source
// is called outside the counter's lock, so it may ask the counter itself; an unknown account has
// no valuation.
TEST_F(BrokerCounterTest, ValuationWithoutAPriceAndOfAnUnknownAccount) {
    for (const double none : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        CounterValuation valuation;
        ASSERT_TRUE(m_counter.valuation(
            "A1",
            [&](const std::string& exchange, const std::string&) {
                CounterAccount account;
                EXPECT_TRUE(m_counter.account("A1", account));
                EXPECT_EQ(exchange, "") << "the counter knows no instrument, so no exchange";
                return none;
            },
            valuation));
        ASSERT_EQ(valuation.holdings.size(), 1u);
        // The holding reports 0, not the raw value the source returned, so a negative or NaN price
        // cannot spread into the totals.
        EXPECT_EQ(valuation.holdings[0].lastPrice, 0) << none;
        EXPECT_EQ(valuation.holdings[0].marketValue, 0) << none;
        EXPECT_EQ(valuation.holdings[0].openPrice, 0) << "a position without a cost";
        EXPECT_EQ(valuation.totalAssets, 10000) << none;
    }
    CounterValuation unknown;
    EXPECT_FALSE(m_counter.valuation("B2", {}, unknown));
    CounterValuation unpriced;
    ASSERT_TRUE(m_counter.valuation("A1", {}, unpriced)) << "no price source: nothing is priced";
    EXPECT_EQ(unpriced.marketValue, 0);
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
    // Finished orders stay in the account's list with their final state.
    const auto orders = m_counter.orders("A1");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].state, OrderState::Cancelled);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// Exchange and instrument are those order() uses, so these quotes reach its orders.
CounterQuote quote(double bid, int64_t bidVolume, double ask, int64_t askVolume) {
    return CounterQuote{"SF", "rb2410", bid, bidVolume, ask, askVolume};
}

// A buy at or above the best ask takes what the level offers, at the ask, partly and then wholly;
// the funds it held back above the ask come back, and what is left is released by a cancel.
TEST_F(BrokerCounterTest, BuysFillAgainstTheBestAskPartlyThenWholly) {
    std::string sysId, error;
    ASSERT_TRUE(m_counter.placeOrder(order(OrderSide::Buy, 10, 500), sysId, error));  // holds 5000
    // The ask of 10.01 is just above the limit of 10.
    EXPECT_TRUE(m_counter.match(quote(9.9, 1000, 10.01, 1000)).empty()) << "below the ask";
    auto fills = m_counter.match(quote(9.8, 1000, 9.9, 200));
    ASSERT_EQ(1u, fills.size());
    EXPECT_EQ(200, fills[0].volume);
    EXPECT_DOUBLE_EQ(9.9, fills[0].price);
    EXPECT_EQ(OrderState::Working, fills[0].order.state);
    EXPECT_EQ(200, fills[0].order.traded);
    // Placing left 5000; the 200 filled at 9.9 had held 10 each, so 200 x 0.1 = 20 returns. The
    // other 300 still hold their 3000.
    EXPECT_DOUBLE_EQ(5000 + 20, funds()) << "0.1 of each filled unit back";

    // An ask equal to the limit is enough. The order takes only its remaining 300 of the 1000
    // offered.
    fills = m_counter.match(quote(9.9, 1000, 10, 1000));
    ASSERT_EQ(1u, fills.size());
    EXPECT_EQ(300, fills[0].volume);
    EXPECT_EQ(OrderState::Filled, fills[0].order.state);
    // The amount adds up over both fills, each at its own price: 1980 + 3000 = 4980.
    EXPECT_DOUBLE_EQ(200 * 9.9 + 300 * 10, fills[0].order.tradedAmount);
    EXPECT_NE(fills[0].tradeId, "");
    EXPECT_TRUE(m_counter.match(quote(9.9, 1000, 10, 1000)).empty()) << "a filled order fills no more";
    CounterAccount account;
    m_counter.account("A1", account);
    EXPECT_EQ(5 + 500, account.positions["rb2410"]);
}

// Orders share a level's volume in the order they were accepted; a partly filled buy that is
// cancelled gives back the funds of its rest only.
TEST_F(BrokerCounterTest, OrdersShareTheLevelAndCancelsReleaseTheRest) {
    std::string first, second, error;
    ASSERT_TRUE(m_counter.placeOrder(order(OrderSide::Buy, 10, 300), first, error));
    ASSERT_TRUE(m_counter.placeOrder(order(OrderSide::Buy, 10, 300), second, error));  // 4000 left
    // The first order takes its full 300 of the 400 offered, and the second gets the 100 left
    // over.
    const auto fills = m_counter.match(quote(9.9, 0, 10, 400));
    ASSERT_EQ(2u, fills.size());
    EXPECT_EQ(first, fills[0].order.orderSysId);
    EXPECT_EQ(300, fills[0].volume);
    EXPECT_EQ(100, fills[1].volume);
    ASSERT_TRUE(m_counter.cancel("A1", second, error));
    // The second order held 3000 and spent 1000 on its 100 filled, so the cancel returns 2000.
    // Both fills were at the limit price, so there is no price difference to add.
    EXPECT_DOUBLE_EQ(4000 + 200 * 10, funds());
    // Orders are listed in the order they were accepted, so index 1 is the second one; its traded
    // volume survives the cancel.
    const auto orders = m_counter.orders("A1");
    EXPECT_EQ(OrderState::Cancelled, orders[1].state);
    EXPECT_EQ(100, orders[1].traded);
}

// A sell at or below the best bid fills at the bid; its rest stays held back from the position.
TEST_F(BrokerCounterTest, SellsFillAgainstTheBestBid) {
    std::string sysId, error;
    ASSERT_TRUE(m_counter.placeOrder(order(OrderSide::Sell, 10, 5), sysId, error));
    EXPECT_TRUE(m_counter.match(quote(9.99, 10, 10.1, 10)).empty());
    // The bid offers only 3 of the 5 for sale, and the seller gets the better 10.2 instead of its
    // limit of 10.
    const auto fills = m_counter.match(quote(10.2, 3, 10.3, 10));
    ASSERT_EQ(1u, fills.size());
    EXPECT_EQ(3, fills[0].volume);
    EXPECT_DOUBLE_EQ(10000 + 3 * 10.2, funds());
    std::string other;
    // After the partial fill 2 are left in the position, both held by the working rest, so even 1
    // more is refused.
    EXPECT_FALSE(m_counter.placeOrder(order(OrderSide::Sell, 10, 1), other, error)) << "2 still held back";
    CounterFill rest;
    ASSERT_TRUE(m_counter.fill(sysId, rest));
    EXPECT_EQ(2, rest.volume) << "fill takes the rest at the order's price";
    EXPECT_EQ(OrderState::Filled, rest.order.state);
}

}  // namespace
}  // namespace host
