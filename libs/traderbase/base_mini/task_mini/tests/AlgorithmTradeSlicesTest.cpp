/*
 * Runs algorithmic tasks through their slices and checks when a slice goes out, when it is held
 * back and what the task then reports. A test builds a task from a parameter and starts it; later
 * ticks come from firing the recorded waits or from calling the trade directly inside onTrade.
 * Results are read back as orders at the counter, armed waits, log lines, and the last status and
 * message. Orders add up over the tasks built in one test, so a test with several tasks works with
 * running totals. The expected texts rely on a clock that reads 10:00:00 until setTime moves it.
 */
#include "AlgorithmTradeFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

namespace kdservice {
namespace {

using AlgorithmTradeSlices = AlgorithmTradeFixture;

TEST_F(AlgorithmTradeSlices, ATaskWithoutParameterEndsWithTheReason) {
    build(slicedBuy());
    // The empty list replaces the parameters before the start, so the run ends at the parameter
    // check, with neither a wait nor an order left behind.
    m_logic->setParam(CCodeOrderParamList());
    start();
    EXPECT_EQ(1u, linesWith("param list is NULL"));
    EXPECT_EQ(TASK_STATUS_EXCEPTION_STOPPED, lastStatus());
    EXPECT_EQ("运行参数为空", lastMessage());
    EXPECT_TRUE(m_waits.armed().empty());
    EXPECT_EQ(0u, placed());
}

TEST_F(AlgorithmTradeSlices, ATargetAlreadyDealtCompletesAtOnce) {
    // Nothing is left to trade with a target of 0, so the start itself has to report completion;
    // no later tick would come to do it.
    build(slicedBuy(0));
    start();
    EXPECT_EQ(1u, linesWith("task already completed"));
    EXPECT_TRUE(m_waits.armed().empty()) << "no timer";
    EXPECT_EQ(0u, placed());
    EXPECT_EQ(TASK_STATUS_COMPLETED, lastStatus());
}

// A start time ahead arms one timer to one millisecond past it and tells why nothing goes out; an
// unset bound shows as "--".
TEST_F(AlgorithmTradeSlices, AStartAheadWaitsForTheWindow) {
    struct Case {
        int end;
        const char* message;
    };
    // In the second text the three dashes are the range's own dash followed by "--" for the unset
    // end.
    const Case cases[] = {
        {at(113000), "当前时间10:00:00不在有效时间范围[10:01:30-11:30:00]"},
        {INT_MAX, "当前时间10:00:00不在有效时间范围[10:01:30---]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The wait of the earlier case is not fired and stays in the list, so only what was armed
        // after this mark belongs to the current case.
        const size_t mark = m_waits.armed().size();
        auto param = slicedBuy();
        param->m_nValidTimeStart = at(100130);
        param->m_nValidTimeEnd = c.end;
        build(param);
        start();
        // From 10:00:00 to 10:01:30 are 90 s, so the wait is 90000 + 1 = 90001 ms.
        EXPECT_EQ((std::vector<int64_t>{90001}), armedSince(mark));
        EXPECT_EQ(kCodeTag + " " + c.message, lastMessage());
        EXPECT_EQ(0u, placed());
    }
}

TEST_F(AlgorithmTradeSlices, TheWindowTimerStartsTheSlices) {
    publishFirstQuote();
    auto param = slicedBuy();
    param->m_nValidTimeStart = at(100130);
    build(param);
    start();
    // The clock is moved by hand before the wait fires; a tick that still read 10:00:00 would find
    // itself ahead of the window and send nothing.
    setTime(100130);
    m_waits.fireAll();
    drain();
    EXPECT_EQ(1u, placed()) << "the first slice at the start";
    EXPECT_EQ((std::vector<int64_t>{5000}), m_waits.armed()) << "then every interval";
    EXPECT_EQ(200, m_counter->orders("sample_account")[0].request.volume);
}

// The slice period is the interval; one of 0 ms or less runs every second, with one warning.
struct PeriodCase {
    // In seconds, as the parameter holds it: 0.25 gives a period of 250 ms.
    double interval;
    // In milliseconds, as the wait is armed.
    int64_t period;
    // Log lines expected over the whole run, so a warning repeated at each re-arming would fail
    // the case.
    size_t warnings;
};

class SlicePeriod : public AlgorithmTradeFixture, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(SlicePeriod, IsTheIntervalAndNeverZero) {
    auto param = slicedBuy();
    param->m_dPlaceOrderInterval = GetParam().interval;
    build(param);
    start();
    ASSERT_EQ((std::vector<int64_t>{GetParam().period}), m_waits.armed());
    // The start sends the first slice and each round one more, which makes the three orders
    // expected below. Each round must also arm the next wait, or the following one would have
    // nothing to fire.
    for (int tick = 0; tick < 2; ++tick) {
        m_waits.fireAll();
        drain();
    }
    EXPECT_EQ((std::vector<int64_t>{GetParam().period}), m_waits.armed()) << "re-armed with the same period";
    EXPECT_EQ(3u, placed());
    EXPECT_EQ(GetParam().warnings, linesWith("period of"));
}

// The last case is 0.4 ms, which is 0 in whole milliseconds, so it falls back to 1000 just as 0
// and -3 do.
INSTANTIATE_TEST_SUITE_P(Intervals, SlicePeriod,
                         ::testing::Values(PeriodCase{5, 5000, 0}, PeriodCase{0.25, 250, 0}, PeriodCase{0, 1000, 1},
                                           PeriodCase{-3, 1000, 1}, PeriodCase{0.0004, 1000, 1}),
                         [](const ::testing::TestParamInfo<PeriodCase>& info) {
                             // Test names must be unique and may not contain a dot or a minus
                             // sign. The name therefore uses the period instead of the interval,
                             // and the index tells the three cases of 1000 ms apart.
                             return "Of" + std::to_string(info.param.period) + "msCase" + std::to_string(info.index);
                         });

TEST_F(AlgorithmTradeSlices, APausedTaskSkipsItsTicks) {
    // The task is started although it is paused: the slice step itself has to look at the status,
    // and it neither orders nor reports.
    build(slicedBuy(), TASK_STATUS_PAUSED);
    start();
    EXPECT_EQ(0u, placed());
    EXPECT_TRUE(reports().empty());
}

TEST_F(AlgorithmTradeSlices, WithoutAValidQuoteOnlyAFixedPriceSlices) {
    auto param = slicedBuy();
    // This type needs a quote for its price, and none is published here. The fixed-price tasks of
    // SlicePeriod do place their orders without publishing one.
    param->m_ePriceType = EPriceType(5);  // the last price
    build(param);
    start();
    EXPECT_EQ(0u, placed());
    EXPECT_EQ(kCodeTag + " 当前价格无效", lastMessage());
    EXPECT_EQ(1u, linesWith("invalid price"));
}

// The first slice of a trigger task follows the quotes and waits for the trigger.
TEST_F(AlgorithmTradeSlices, ATriggerHoldsTheFirstSliceBack) {
    struct Case {
        int type;
        double last;
        double open;
        const char* message;  // "" when the slice goes out
    };
    // Type 1 is met at or above the trigger price, type 2 at or below it. A price of 9.999995 is
    // 0.000005 short of 10.00 and still counts, so the comparison has a small tolerance. The quote
    // is judged before the trigger: 10.10 would meet type 1, but an open price of 0 makes it
    // unusable, and 99.00 is reported as illegal, not as a missed trigger.
    const Case cases[] = {
        {1, 9.99, 10.36, " 最新价9.9900未触及触价10.0000, 暂缓报单"},
        {1, 10.00, 10.36, ""},
        {1, 9.999995, 10.36, ""},
        {2, 10.01, 10.36, " 最新价10.0100未触及触价10.0000, 暂缓报单"},
        {2, 9.98, 10.36, ""},
        {7, 9.50, 10.36, ""},  // any other type is met by a usable quote
        {1, 10.10, 0, " 最新价无效, 暂缓报单!"},
        {2, 99.00, 10.36, " 最新价99.0000非法, 暂缓报单"},  // above the instrument's up limit
        {1, 0, 10.36, " 最新价0.0000非法, 暂缓报单"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        auto param = atLastPrice(slicedBuy());
        param->m_eTriggerType = c.type;
        param->m_dTriggerPrice = 10.00;
        build(param);
        start();
        // The count includes the orders of earlier cases, so a held-back slice shows as no change
        // and not as zero.
        const size_t before = placed();
        // No wait is fired in this test, so the slice that goes out is sent by the quote itself
        // and not by a timer tick.
        onTrade([&](const TradeAccess::Trade& trade) { TradeAccess::onPriceData(trade, quote(c.last, 100, 1, c.open)); });
        if (*c.message) {
            EXPECT_EQ(before, placed());
            EXPECT_EQ(kCodeTag + c.message, lastMessage());
            EXPECT_FALSE(TradeAccess::ordered(m_trade));
        } else {
            EXPECT_TRUE(TradeAccess::ordered(m_trade));
        }
    }
}

// A fixed-price task may slice without a quote, but its trigger is judged on one: nothing goes out
// before the first quote, and the first quote that meets the trigger sends the first slice.
TEST_F(AlgorithmTradeSlices, AFixedPriceTriggerTaskSendsNothingBeforeItsFirstQuote) {
    auto param = slicedBuy();
    // With a price type that needs a quote anyway, the test would pass without the trigger playing
    // a part, so the fixed-price default is pinned first.
    ASSERT_EQ(11, param->m_ePriceType);
    param->m_eTriggerType = 1;
    param->m_dTriggerPrice = 10.00;
    build(param);
    start();
    onTrade([](const TradeAccess::Trade& trade) { TradeAccess::onTimer(trade); });
    EXPECT_EQ(0u, placed());
    EXPECT_FALSE(TradeAccess::ordered(m_trade));
    // The reason is the missing price and not a missed trigger, as there is nothing yet to compare
    // with 10.00.
    EXPECT_EQ(kCodeTag + " 当前价格无效", lastMessage());
    onTrade([](const TradeAccess::Trade& trade) { TradeAccess::onPriceData(trade, quote(10.00, 100)); });
    EXPECT_TRUE(TradeAccess::ordered(m_trade));
}

TEST_F(AlgorithmTradeSlices, OnceOrderedTheTriggerIsNoLongerLookedAt) {
    auto param = atLastPrice(slicedBuy());
    param->m_eTriggerType = 1;
    param->m_dTriggerPrice = 10.00;
    build(param);
    start();
    onTrade([](const TradeAccess::Trade& trade) { TradeAccess::onPriceData(trade, quote(10.00, 100)); });
    ASSERT_TRUE(TradeAccess::ordered(m_trade));
    onTrade([](const TradeAccess::Trade& trade) {
        // 9.50 is below the trigger of 10.00 and would hold back a first slice. The second order
        // below therefore shows that the trigger is skipped once the trade has ordered.
        TradeAccess::onPriceData(trade, quote(9.50, 110, 2));
        TradeAccess::onTimer(trade);
    });
    EXPECT_EQ(2u, TradeAccess::orders(m_trade).size());
}

// A tick-volume condition waits for enough volume between the last two quotes.
TEST_F(AlgorithmTradeSlices, ATickVolumeConditionHoldsTheFirstSliceBack) {
    struct Case {
        int second;
        bool slices;
        const char* message;
    };
    // Each case is the second quote's volume after a first one of 100: 130 gives 30, short of the
    // threshold of 50, while 150 gives exactly 50, which is enough.
    const Case cases[] = {
        {130, false, " 当前分笔30手未触及数量50手, 暂缓报单!"},
        {100, false, ""},  // no volume change: nothing reported
        {150, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        auto param = slicedBuy();
        param->m_bTickVolumeCondition = true;
        param->m_nTickVolumeThreshold = 50;
        build(param);
        start();
        // Taken after the start and before both quotes, so the case without a volume change proves
        // that neither quote reported anything.
        const std::string before = lastMessage();
        onTrade([&](const TradeAccess::Trade& trade) {
            TradeAccess::onPriceData(trade, quote(10.35, 100, 1));
            TradeAccess::onPriceData(trade, quote(10.35, c.second, 2));
        });
        EXPECT_EQ(c.slices, TradeAccess::ordered(m_trade));
        if (!c.slices) {
            EXPECT_EQ(*c.message ? kCodeTag + c.message : before, lastMessage());
        }
    }
}

// Volume type 13: each slice is the volume traded between the last two quotes, at most once a tick.
TEST_F(AlgorithmTradeSlices, TickFollowingSlicesNeedANewTick) {
    auto param = slicedBuy();
    param->m_eVolumeType = 13;
    // The slice is not scaled down with this rate: the order below is the full volume between the
    // quotes.
    param->m_dVolumeRate = DBL_MAX;
    build(param);
    start();
    EXPECT_EQ(1u, linesWith("preprice invalid, waiting next")) << "no previous quote";
    onTrade([](const TradeAccess::Trade& trade) {
        TradeAccess::onPriceData(trade, quote(10.35, 100, 1));
        TradeAccess::onPriceData(trade, quote(10.35, 100, 2));
    });
    // One line comes from the start and one from each quote: the first has no predecessor, the
    // second adds 100 - 100 = 0.
    EXPECT_EQ(3u, linesWith("preprice invalid, waiting next")) << "equal volumes";
    EXPECT_EQ(0u, placed());
    onTrade([](const TradeAccess::Trade& trade) { TradeAccess::onPriceData(trade, quote(10.35, 103, 3)); });
    ASSERT_EQ(1u, placed());
    // The quotes count lots and the order counts shares: 103 - 100 = 3 lots, which are 300 shares.
    EXPECT_EQ(300, m_counter->orders("sample_account")[0].request.volume);
    // The timer finds the same pair of quotes again; without the check for an ordered tick it
    // would send the same 300 shares twice.
    onTrade([](const TradeAccess::Trade& trade) { TradeAccess::onTimer(trade); });
    EXPECT_EQ(1u, linesWith("tick is ordered, waiting next"));
    EXPECT_EQ(1u, placed());
}

TEST_F(AlgorithmTradeSlices, AHeldBackTickPastTheWindowEndStopsTheTask) {
    auto param = atLastPrice(slicedBuy());
    param->m_eTriggerType = 1;
    param->m_dTriggerPrice = 10.00;
    // This end is one second before the clock's 10:00:00. The start is left unset, which gives the
    // text its "--" before the range's dash.
    param->m_nValidTimeEnd = at(95959);
    build(param);
    start();
    onTrade([](const TradeAccess::Trade& trade) { TradeAccess::onPriceData(trade, quote(9.99, 100)); });
    EXPECT_EQ(TASK_STATUS_EXCEPTION_STOPPED, lastStatus());
    EXPECT_EQ("任务结束, " + kCodeTag + " 当前时间10:00:00超出有效时间范围[---09:59:59]!", lastMessage());
}

TEST_F(AlgorithmTradeSlices, ASliceThatCannotGoOnStopsTheTask) {
    auto param = slicedBuy();
    // With no order allowed at all, the very first slice hits the limit, and the task stops
    // instead of trying again on each tick.
    param->m_nMaxOrderCount = 0;
    build(param);
    start();
    EXPECT_EQ(TASK_STATUS_EXCEPTION_STOPPED, lastStatus());
    EXPECT_NE(std::string::npos, lastMessage().find("任务结束, ")) << lastMessage();
    EXPECT_NE(std::string::npos, lastMessage().find("超过最大委托次数限制0!")) << lastMessage();
    EXPECT_EQ(0u, placed());
}

// An exchange-status push inside the first interval after the start runs one tick before the first
// order; a second one waits until a slice came back without an order.
TEST_F(AlgorithmTradeSlices, AnExchangeStatusPushStartsOneEarlyTick) {
    auto param = atLastPrice(slicedBuy());  // no quote: no order yet
    // The window opened one second before the clock's 10:00:00, so with an interval of 60 s the
    // first pushes fall well inside the first interval; 10:01:00 is 61 s after the opening.
    param->m_nValidTimeStart = at(95959);
    param->m_dPlaceOrderInterval = 60;
    build(param);
    start();
    // Returns the total of restart lines so far, so a result that stays at 1 means the latest push
    // started nothing.
    const auto pushes = [this] {
        onTrade([](const TradeAccess::Trade& trade) { TradeAccess::onExchangeStatus(trade); });
        return linesWith("ExchangeStatus driven the AlgorithmTrade restart");
    };
    EXPECT_EQ(1u, pushes());
    EXPECT_EQ(1u, pushes());
    setTime(100100);  // past the first interval
    EXPECT_EQ(1u, pushes());
}

// Broker type 1 keeps the operation list of the first slice; any other starts each slice afresh.
TEST_F(AlgorithmTradeSlices, OnlyBrokerTypeOneKeepsTheOperations) {
    publishFirstQuote();
    build(slicedBuy());
    start();
    ASSERT_EQ(1u, placed());
    EXPECT_TRUE(TradeAccess::operations(m_trade).empty());

    host::CounterSample sample;
    std::string error;
    ASSERT_TRUE(host::readCounterSample("../samples/counter", sample, error)) << error;
    // The account is opened again as type 1 and the parameter below gets the same type, so that
    // the counter and the task agree on the account.
    sample.accounts.front().brokerType = 1;
    m_primitive->openAccounts(sample);
    auto param = slicedBuy();
    param->m_accountInfo->m_nBrokerType = 1;
    build(param);
    start();
    // The total covers both tasks: one slice of the first and one of the second.
    ASSERT_EQ(2u, placed());
    const auto kept = TradeAccess::operations(m_trade);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(800, kept.front().m_nVolume) << "the first slice's 200 taken off by its reply";
}

}  // namespace
}  // namespace kdservice
