/*
 * Checks the order counters of CCommonTradeFunc over small hand-made order maps, then the volumes
 * it reads from quotes. Rows of OrderState pass through orderMap into the counters, while
 * levelsQuote and tradedQuote build the quotes for the later tests. The counter tests run without
 * a fixture. The quote tests need OrderFunctionFixture, because its classifier table decides how
 * many units a quoted lot stands for. The table of not-sent errors is static state that one test
 * replaces and must put back.
 */
#include "OrderFunctionFixture.h"

#include "CommonTradeFuncTestAccess.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace kdservice {
namespace {

using Access = CCommonTradeFuncTestAccess;

// The tables fill this by position, so a new or moved field changes the meaning of every row
// below.
struct OrderState {
    int errorId;
    int volume;
    int dealt;
    bool finished;
    int cancels;
};

// Keys run 1, 2, 3 in row order, so two equal rows stay two separate orders and are both counted.
OrderMap orderMap(const std::vector<OrderState>& states) {
    OrderMap orders;
    uint64_t key = 1;
    for (const auto& state : states) {
        auto order = boost::make_shared<COrderInfo>();
        order->m_nErrorId = state.errorId;
        order->m_nVolume = state.volume;
        order->m_nDealtVolume = state.dealt;
        // Completion is expressed through the time alone: 0.0 is an order still working, and any
        // row marked finished gets the same non-zero time.
        order->m_dCompleteTime = state.finished ? 1.0e9 : 0.0;
        order->m_nCancelCount = state.cancels;
        orders[key++] = order;
    }
    return orders;
}

TEST(OrderCounters, OrdersRefusedBeforeSendingAreNotCounted) {
    // In the first row only 100001 drops out, so three orders give 2. The uncounted ids are not
    // one closed range: 100010 counts although 100009 and 100011 do not. Negative and unrelated
    // errors count as sent, and both counters must agree on every row.
    const struct {
        std::vector<int> errorIds;
        int sent;
    } cases[] = {
        {{0, 100001, 200003}, 2}, {{100010}, 1}, {{100000, 100002, 100009, 100011}, 0}, {{}, 0}, {{-1, 300005}, 2},
    };
    for (const auto& c : cases) {
        std::vector<OrderState> states;
        for (const int id : c.errorIds) states.push_back({id, 100, 0, true, 0});
        const OrderMap orders = orderMap(states);
        EXPECT_EQ(c.sent, CCommonTradeFunc::getOrderCount(orders)) << ::testing::PrintToString(c.errorIds);
        EXPECT_EQ(c.sent, CCommonTradeFunc::getOrderedTime2(orders)) << ::testing::PrintToString(c.errorIds);
    }
}

// An order refused with an error of the not-sent table was never sent, unless the broker had taken
// it (a reference of its own on the order: the error is a later cancel's refusal); a time-weighted
// split does not count it among its slices either.
TEST(OrderCounters, OrdersOfTheNotSentTableCountOnlyWhenTheBrokerTookThem) {
    // The table is shared by the whole process, so it is copied here and restored after the loop.
    // The checks in between are EXPECT_ and not ASSERT_, since a fatal failure would return early
    // and leave the replaced table to later tests.
    const auto notSent = CCommonTradeFunc::s_mZuNotSentOrderErrors;
    CCommonTradeFunc::s_mZuNotSentOrderErrors = {{300008, "the counter's book could not be written"}};
    // Either reference alone is enough to make the order count. The last row has neither, but its
    // error is not in the table, so it counts anyway.
    const struct {
        const char* name;
        int errorId;
        std::string orderRef;
        std::string orderSysId;
        int sent;
    } cases[] = {
        {"refused", 300008, "", "", 0},
        {"taken, then its cancel refused", 300008, "7", "", 1},
        {"known by its exchange id", 300008, "", "7", 1},
        {"another error", 300007, "", "", 1},
    };
    for (const auto& c : cases) {
        OrderMap orders = orderMap({{c.errorId, 100, 0, true, 0}});
        auto& order = orders.begin()->second;
        order->m_orderTag = boost::make_shared<COrderTag>();
        order->m_orderTag->m_strOrderRef = c.orderRef;
        order->m_orderTag->m_strOrderSysID = c.orderSysId;
        EXPECT_EQ(c.sent, CCommonTradeFunc::getOrderCount(orders)) << c.name;
        EXPECT_EQ(c.sent, CCommonTradeFunc::getTWapOrderCount(orders)) << c.name;
        // Being counted as sent does not give an order volume: all four rows are finished with
        // nothing dealt and add 0.
        EXPECT_EQ(0, CCommonTradeFunc::getOrderedVolume(orders)) << c.name << ": finished, nothing dealt";
    }
    CCommonTradeFunc::s_mZuNotSentOrderErrors = notSent;
}

TEST(OrderCounters, OrderedVolumeOfFinishedAndWorkingOrders) {
    // A working order holds its full 500 whatever its error. Once finished with error 0 it shrinks
    // to the 300 dealt, yet finished with 200003 it still counts as 500. A finished 100001 with
    // nothing dealt adds 0.
    const struct {
        OrderState order;
        int64_t ordered;
    } cases[] = {
        {{200003, 500, 300, true, 0}, 500},
        {{0, 500, 300, true, 0}, 300},
        {{0, 500, 300, false, 0}, 500},
        {{200003, 500, 300, false, 0}, 500},
        {{100001, 500, 0, true, 0}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.ordered, CCommonTradeFunc::getOrderedVolume(orderMap({c.order})))
            << c.order.errorId << " finished " << c.order.finished;
    }
}

TEST(OrderCounters, DealtOpenAndCancelledOverTheMap) {
    // The first order leaves 1000 - 400 = 600 open and the second leaves none. Dealt is 400 + 200
    // = 600, ordered is 1000 + 200 = 1200, and the cancels add up to 2 + 1 = 3.
    const OrderMap orders = orderMap({{0, 1000, 400, false, 2}, {0, 200, 200, true, 1}});
    // Starts at a value no sum can give, so the check below proves that the output argument was
    // written.
    int64_t open = -1;
    EXPECT_EQ(600, CCommonTradeFunc::getBusinessAndOpenNum(orders, open));
    EXPECT_EQ(600, open);
    EXPECT_EQ(600, CCommonTradeFunc::getBusinessNum(orders));
    EXPECT_EQ(1200, CCommonTradeFunc::getOrderedVolume(orders));
    EXPECT_EQ(3, Access::cancelCount(orders));

    // Sums beyond 32 bits.
    const OrderMap large = orderMap({{0, INT_MAX, INT_MAX, true, 0}, {0, INT_MAX, INT_MAX, true, 0}});
    // The expected value is widened before the multiplication; 2 * INT_MAX in plain int would
    // itself overflow.
    EXPECT_EQ(2 * int64_t{INT_MAX}, CCommonTradeFunc::getBusinessNum(large));

    // A leftover value must be overwritten with 0 for an empty map, not kept or added to.
    open = 77;
    EXPECT_EQ(0, CCommonTradeFunc::getBusinessAndOpenNum(OrderMap(), open));
    EXPECT_EQ(0, open);
}

// The two sides may differ in length or be empty; index 0 is the first level.
boost::shared_ptr<CPriceData> levelsQuote(const std::string& market, const std::string& code, std::vector<int> bids,
                                          std::vector<int> asks) {
    auto quote = boost::make_shared<CPriceData>();
    quote->m_strMarket = market;
    quote->m_strCode = code;
    quote->m_nBidVolume = std::move(bids);
    quote->m_nAskVolume = std::move(asks);
    return quote;
}

boost::shared_ptr<CPriceData> tradedQuote(const std::string& market, const std::string& code, int volume) {
    auto quote = levelsQuote(market, code, {}, {});
    quote->m_nVolume = volume;
    return quote;
}

using QuoteVolumes = OrderFunctionFixture;

TEST_F(QuoteVolumes, QueuedVolumeOfTheFirstLevelsInTheInstrumentsUnits) {
    const auto share = levelsQuote("SH", "600000", {1, 1, 1, 1, 1}, {2, 2, 2, 2, 2});
    // INT_MAX marks a level without a volume. It is skipped and does not end the sum: three levels
    // give (3 + 3) * 100 = 600.
    const auto fund = levelsQuote("SH", "510050", {3, INT_MAX, 3, 3, 3}, {});
    const auto bond = levelsQuote("SH", "010107", {4, 4, 4, 4, 4}, {});
    const auto future = levelsQuote("SF", "cu2603", {5, 5, 5, 5, 5}, {});
    const auto shortBook = levelsQuote("SH", "600000", {1, 1}, {});
    // The count is cut to the levels present: 7 on a five-level book gives 5 * 1 * 100 = 500, and
    // 5 on the two-level book gives 200. Zero, negative counts and a null quote give 0. The bond's
    // lot is 10 units, so 4 becomes 40, and the future's is 1.
    const struct {
        boost::shared_ptr<CPriceData> quote;
        bool bid;
        int64_t count;
        int64_t volume;
    } cases[] = {
        {share, true, 7, 500}, {share, true, 5, 500}, {share, true, 2, 200}, {share, false, 7, 1000},
        {share, true, 0, 0},   {share, true, -3, 0},
        {fund, true, 3, 600},  // the missing second level adds nothing
        {bond, true, 1, 40},   {future, true, 5, 25},  {shortBook, true, 5, 200}, {nullptr, true, 5, 0},
    };
    for (const auto& c : cases) {
        const std::string name = c.quote ? c.quote->m_strCode : "none";
        EXPECT_EQ(c.volume, CCommonTradeFunc::getTagVolume(c.quote, c.bid, c.count)) << name << " " << c.count;
    }
    // Levels are numbered from 1 here, so 0 and 6 fall outside the five and give 0, while 5 is the
    // last ask level: 2 * 100.
    EXPECT_EQ(0, Access::tagItemVolume(share, true, 6));
    EXPECT_EQ(0, Access::tagItemVolume(share, true, 0));
    EXPECT_EQ(200, Access::tagItemVolume(share, false, 5));
}

TEST_F(QuoteVolumes, TradedVolumeBetweenTwoQuotes) {
    // The step is the later volume less the earlier, times the same units as above: the bond gives
    // (112 - 100) * 10 = 120 and the share 3 * 100 = 300. A null quote on either side gives 0.
    const struct {
        boost::shared_ptr<CPriceData> earlier;
        boost::shared_ptr<CPriceData> later;
        int64_t volume;
    } cases[] = {
        {tradedQuote("SH", "010107", 100), tradedQuote("SH", "010107", 112), 120},
        {tradedQuote("SH", "600000", 100), tradedQuote("SH", "600000", 103), 300},
        {tradedQuote("SF", "cu2603", 100), tradedQuote("SF", "cu2603", 103), 3},
        // Passed the wrong way round: the step stays negative.
        {tradedQuote("SF", "cu2603", 103), tradedQuote("SF", "cu2603", 100), -3},
        {nullptr, tradedQuote("SH", "600000", 100), 0},
        {tradedQuote("SH", "600000", 100), nullptr, 0},
        {tradedQuote("SF", "cu2603", 0), tradedQuote("SF", "cu2603", INT_MAX), 0},
        // A quote that lacks its traded volume gives no step.
        {tradedQuote("SF", "cu2603", 100), tradedQuote("SF", "cu2603", INT_MAX), 0},
        {tradedQuote("SF", "cu2603", INT_MAX), tradedQuote("SF", "cu2603", 100), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.volume, Access::realTradeVolume(c.earlier, c.later))
            << (c.earlier ? c.earlier->m_nVolume : -1) << " -> " << (c.later ? c.later->m_nVolume : -1);
    }
}

}  // namespace
}  // namespace kdservice
