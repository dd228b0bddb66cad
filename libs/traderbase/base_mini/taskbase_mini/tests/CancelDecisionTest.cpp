/*
 * Tests the decision to cancel a working order because a new quote offers a better price. The
 * decide helper builds a parameter, asks shouldCancelOrder and hands back the answer with the log
 * line that explains it, so a test can tell for which reason an order was kept. Those reasons are
 * the most orders allowed, the market status, the lack of a valid price and a price that is not
 * better by more than the tolerance.
 */
#include "OrderFunctionFixture.h"

#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

namespace kdservice {
namespace {

// Fills only the last price, the one that the parameters' price type reads.
boost::shared_ptr<CPriceData> lastPriceQuote(double price) {
    auto quote = boost::make_shared<CPriceData>();
    quote->m_strMarket = "SH";
    quote->m_strCode = "600000";
    quote->m_dLastPrice = price;
    return quote;
}

// `sent` orders the counter took and one the task refused before sending.
OrderMap sentOrders(int sent) {
    OrderMap orders;
    for (int i = 0; i < sent; ++i) orders[i + 1] = boost::make_shared<COrderInfo>();
    auto refused = boost::make_shared<COrderInfo>();
    refused->m_nErrorId = 100001;
    // The key 1000 keeps clear of the keys 1 to `sent`, so the refused order cannot replace a sent
    // one in the map.
    orders[1000] = refused;
    return orders;
}

// The price type given to the parameters here; with it the new price is the quote's last price.
constexpr int LAST_PRICE = 5;

class CancelDecision : public OrderFunctionFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OrderFunctionFixture::SetUp());
        // A tick of 0 keeps the quote's price unrounded.
        putInstrument("SH", "600000", 0, 0, 0, 0);
    }
    // The decision and its one log line.
    bool decide(int operation, double working, const boost::shared_ptr<CPriceData>& quote, int maxOrders,
                const OrderMap& orders, std::string& line, const boost::shared_ptr<TaskImp>& task = nullptr) {
        // The volume and price type are fixed, so a case differs only by the operation, prices,
        // order limit, orders and task it passes.
        auto p = param("SH", "600000", operation, 100, LAST_PRICE);
        p->m_nMaxOrderCount = maxOrders;
        // Opened just around the decision, so that the count of one line below does not take in
        // lines from the setup.
        utils::ScopedLogCapture log(g_KDStdLogger);
        const bool cancel = CCommonTradeFunc::shouldCancelOrder(order(working, 100), p, orders, quote, task);
        const auto lines = log.lines();
        EXPECT_EQ(1u, lines.size());
        // The count above is an EXPECT and does not stop the helper, so an empty log must be
        // handled here before back() is called.
        line = lines.empty() ? "" : lines.back().text;
        return cancel;
    }
    // Built from operation 18 but also compared with the lines of the sell cases, so it counts on
    // the tag not depending on the operation.
    std::string tag() { return paramLogTag(param("SH", "600000", 18, 100, LAST_PRICE)); }
};

// Better means higher for a buy and lower for a sell. A step of 0.01 cancels, while one of
// 0.000005 lies within the tolerance and counts as worse. The texts show four decimals, so
// 10.000005 and 9.999995 both appear as 10.0000.
TEST_F(CancelDecision, ABetterPriceCancelsOnlyBeyondThePriceTolerance) {
    const struct {
        int operation;
        double working;
        double now;
        bool cancel;
        const char* text;
    } cases[] = {
        {18, 10.00, 10.01, true, " DO cancel, [10.0100] better than [10.0000]"},
        {18, 10.00, 10.000005, false, " NOT cancel, [10.0000] worse than [10.0000]"},
        {18, 10.00, 9.99, false, " NOT cancel, [9.9900] worse than [10.0000]"},
        {19, 10.00, 9.99, true, " DO cancel, [9.9900] better than [10.0000]"},
        {19, 10.00, 10.01, false, " NOT cancel, [10.0100] worse than [10.0000]"},
        {19, 10.00, 9.999995, false, " NOT cancel, [10.0000] worse than [10.0000]"},
    };
    for (const auto& c : cases) {
        std::string line;
        EXPECT_EQ(c.cancel, decide(c.operation, c.working, lastPriceQuote(c.now), INT_MAX, sentOrders(3), line))
            << c.operation << " " << c.now;
        EXPECT_EQ("[] kdservice::CCommonTradeFunc::shouldCancelOrder " + tag() + c.text, line);
    }
}

// The quote of 10.50 is clearly better than 10.00, so only the count can keep the order. With a
// limit of 5 and 4 sent orders the map holds five entries, yet the cancel goes ahead, because the
// refused one does not count. A limit of INT_MAX is not reached.
TEST_F(CancelDecision, AParameterAtItsMostOrdersKeepsItsWorkingOrders) {
    const struct {
        int maxOrders;
        int sent;
        bool cancel;
    } cases[] = {{5, 5, false}, {5, 6, false}, {5, 4, true}, {INT_MAX, 50, true}};
    for (const auto& c : cases) {
        std::string line;
        EXPECT_EQ(c.cancel, decide(18, 10.00, lastPriceQuote(10.50), c.maxOrders, sentOrders(c.sent), line))
            << c.maxOrders << " " << c.sent;
        if (!c.cancel) EXPECT_EQ("[] kdservice::CCommonTradeFunc::shouldCancelOrder " + tag() + " NOT cancel, reach max order count", line);
    }
}

TEST_F(CancelDecision, TheMarketStatusIsAskedOnlyWhenExchangesAreChecked) {
    // Orders only, no cancels: the status of a call auction's price balance.
    putStatus("SH", "", '4');
    std::string line;
    // The same status is already in place here, but with the exchange check off it does not hold
    // the cancel back.
    EXPECT_TRUE(decide(18, 10.00, lastPriceQuote(10.01), INT_MAX, sentOrders(1), line));
    m_taskCenter->setCheckExchange(true);
    EXPECT_FALSE(decide(18, 10.00, lastPriceQuote(10.01), INT_MAX, sentOrders(1), line));
    EXPECT_EQ("[] kdservice::CCommonTradeFunc::shouldCancelOrder " + tag() + " NOT cancel, invalid market status [1]", line);
    // With the check still on, a status that allows cancels brings back the first answer, so the
    // switch alone does not block them.
    putStatus("SH", "", '2');
    EXPECT_TRUE(decide(18, 10.00, lastPriceQuote(10.01), INT_MAX, sentOrders(1), line));
}

TEST_F(CancelDecision, NoNewPriceNoCancel) {
    std::string line;
    EXPECT_FALSE(decide(18, 10.00, nullptr, INT_MAX, sentOrders(1), line));
    // The parameter's tag appears twice because the pricing routine's own error text, which begins
    // with that tag, is placed inside the decision's line.
    EXPECT_EQ("[] kdservice::CCommonTradeFunc::shouldCancelOrder " + tag() + " NOT cancel, " + tag() + " 当前价格无效!", line);
    // A combination order's routine leaves the price unset.
    auto p = param("SH", "600000", 1090, 100, LAST_PRICE);
    utils::ScopedLogCapture log(g_KDStdLogger);
    // The quote is valid here, so this case differs from the missing quote above: pricing reports
    // no error, and the unset price itself has to stop the cancel.
    EXPECT_FALSE(CCommonTradeFunc::shouldCancelOrder(order(10.00, 100), p, sentOrders(1), lastPriceQuote(10.01), nullptr));
    ASSERT_EQ(1u, log.lines().size());
    EXPECT_EQ("[] kdservice::CCommonTradeFunc::shouldCancelOrder " + paramLogTag(p) + " NOT cancel, invalid price",
              log.lines()[0].text);
}

TEST_F(CancelDecision, TheLineCarriesTheTasksTagFirst) {
    const auto running = task();
    std::string line;
    EXPECT_TRUE(decide(18, 10.00, lastPriceQuote(10.01), INT_MAX, sentOrders(1), line, running));
    // The leading brackets are empty in the other tests, which pass no task. Here they hold the
    // task's tag, and the parameter's tag still follows after the function name.
    EXPECT_EQ("[" + running->logTag() + "] kdservice::CCommonTradeFunc::shouldCancelOrder " + tag() +
                  " DO cancel, [10.0100] better than [10.0000]",
              line);
}

}  // namespace
}  // namespace kdservice
