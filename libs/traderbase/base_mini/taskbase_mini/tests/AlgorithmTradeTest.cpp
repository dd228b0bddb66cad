/*
 * Exercises the order functions of CCommonTradeFunc against a sample counter and compares their
 * text, their outcome code, the order they hand back and what the counter received. The base
 * fixture builds a parameter and a running task, and its helpers make one call on the strand and
 * return the answer as a Slice. WholeOrders adds orders placed whole or at the last price, and
 * UndealtDispatch the re-dispatch of an unfilled rest. Calls that need a task that refuses orders
 * get a paused one. Within a test the counter's orders add up, so the counts checked at the end
 * cover the calls before them.
 */
#include "TaskFixture.h"

#include "commontradefunc/CommonTradeFunc.h"

#include "corerecs/ExchangeStatus.h"
#include "recordhub/DataCenter.h"

#include "tradeunit/TradeUnit.h"
#include "utils/Clock.h"
#include "utils/DateTime.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <climits>
#include <string>
#include <vector>

namespace kdservice {
namespace {

// One call's answer.
struct Slice {
    std::string text;
    // In these tests 0 ends the split, 1 holds it for now, 2 is a refusal by the task, and 3 is an
    // order sent or a split reported as done. The start value of -1 shows up when a call leaves
    // the outcome unset.
    int outcome = -1;
    // Set for an order the task refused as well as for one sent, and null when the call stopped
    // before making an order.
    boost::shared_ptr<COrderInfo> placed;
};

// Slices of 600000.SH at the sample counter (inline replies), at a fixed price unless said.
class AlgorithmTrade : public TaskFixture {
protected:
    void SetUp() override {
        // A fatal failure in the base set-up ends this one too, so the task below is not built on
        // half a fixture.
        ASSERT_NO_FATAL_FAILURE(TaskFixture::SetUp());
        // Lines and texts compared below hold Chinese text.
        std::setlocale(LC_CTYPE, "C.UTF-8");
        m_task = makeTask(TASK_STATUS_RUNNING);
        attachLogic(m_task);
    }
    // A fresh parameter on each call, so a case can change its copy without touching the others.
    // By default it buys 1000 shares of 600000.SH at 10.35.
    boost::shared_ptr<CCodeOrderParam> sliced(int operation = OPT_BUY, int64_t volume = 1000) {
        auto param = orderParam("SH", "600000", volume);
        param->m_accountInfo = sampleAccount();
        param->m_eOrderType = EOrderType(1);
        param->m_eOperationType = EOperationType(operation);
        param->m_ePriceType = PRTP_FIX;
        param->m_dPrice = 10.35;
        param->m_eVolumeType = 10;
        return param;
    }
    Slice slice(const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders = {}, int64_t floor = 0,
                const boost::shared_ptr<TaskImp>& task = nullptr) {
        Slice result;
        std::vector<SOperation> operations;
        // The lambda writes the local result by reference, so onStrand has to finish it before the
        // helper returns. A null task stands for the fixture's running one.
        onStrand([&] {
            result.text = CCommonTradeFunc::algorithmTrade(param, orders, m_feed->snapshot(0), task ? task : m_task, {},
                                                           result.outcome, result.placed, operations, floor, nullptr);
        });
        return result;
    }
    // One call of the random or the time-weighted slicer, each with the random number 777.
    enum class Slicer { Random, Twap };
    // The orders are left empty, so the whole volume is still to be placed. splitFinished reaches
    // the time-weighted slicer only.
    Slice sliceBy(Slicer slicer, const boost::shared_ptr<CCodeOrderParam>& param, bool splitFinished = false,
                  const boost::shared_ptr<TaskImp>& task = nullptr) {
        Slice result;
        std::vector<SOperation> operations;
        onStrand([&] {
            const auto quote = m_feed->snapshot(0);
            const auto& sender = task ? task : m_task;
            // The random number is fixed at 777 so that the volumes can be worked out by hand in
            // the tests.
            result.text = slicer == Slicer::Random
                              ? CCommonTradeFunc::randomTrade(param, {}, quote, sender, {}, result.outcome,
                                                              result.placed, 777, operations)
                              : CCommonTradeFunc::twapTrade(param, {}, quote, sender, {}, result.outcome,
                                                            result.placed, 777, splitFinished);
        });
        return result;
    }
    // The completion time is what makes the order finished; dealt may be lower than volume, which
    // leaves an unfilled rest.
    static boost::shared_ptr<COrderInfo> finished(int volume, int dealt) {
        auto order = boost::make_shared<COrderInfo>();
        order->m_nVolume = volume;
        order->m_nDealtVolume = dealt;
        order->m_dCompleteTime = 1.0e9;
        return order;
    }
    // The texts for a stopped or held slice start with this tag. It is built from the parameter as
    // it stands, so it has to be taken after a test has changed the market or the code.
    std::string tag(const boost::shared_ptr<CCodeOrderParam>& param) { return paramLogTag(param); }

    boost::shared_ptr<TaskImp> m_task;
};

TEST_F(AlgorithmTrade, ASliceIsSentAndToldWithItsPriceAndUnit) {
    const auto param = sliced();
    const Slice sent = slice(param);
    EXPECT_EQ(3, sent.outcome);
    // The price is told with four decimals, followed by the volume and the word for shares.
    EXPECT_EQ("10.3500委托1000股!", sent.text);
    ASSERT_TRUE(sent.placed);
    EXPECT_EQ(1000, sent.placed->m_nVolume);
    EXPECT_DOUBLE_EQ(10.35, sent.placed->m_dPrice);
    EXPECT_EQ(ENTRUST_BUY, sent.placed->m_eEntrustBS);
    ASSERT_EQ(1u, m_counter->orders("sample_account").size());
    EXPECT_EQ(1000, m_counter->orders("sample_account")[0].request.volume);
}

TEST_F(AlgorithmTrade, LimitsAndTheValidTimeWindowStopOrHoldTheSplit) {
    const int now = static_cast<int>(utils::d8_datetimeToSecond(20260302, 100000));
    // The clock takes milliseconds. The seconds are widened to 64 bits first, since times 1000
    // they no longer fit an int.
    utils::ScopedTestClock clock(int64_t{now} * 1000);
    // INT_MAX leaves a limit or a side of the window open, and an open side is printed as two
    // dashes, so [---09:59:59] is an open start, the separator and the end. A limit of 0 is
    // reached before the first order. Being past the end gives 0, because the time will not come
    // again; being before the start gives 1, because it still will.
    const struct {
        const char* name;
        int maxCancels;
        int maxOrders;
        int start;
        int end;
        int outcome;
        const char* text;  // after the parameter's tag
    } cases[] = {
        {"no cancels allowed", 0, INT_MAX, INT_MAX, INT_MAX, 0, " 超过最大撤单次数限制0!"},
        {"no orders allowed", INT_MAX, 0, INT_MAX, INT_MAX, 0, " 超过最大委托次数限制0!"},
        {"past the end", INT_MAX, INT_MAX, INT_MAX, now - 1, 0, " 当前时间10:00:00超出有效时间范围[---09:59:59]!"},
        {"past the end of a window", INT_MAX, INT_MAX, now - 60, now - 1, 0,
         " 当前时间10:00:00超出有效时间范围[09:59:00-09:59:59]!"},
        {"before the start", INT_MAX, INT_MAX, now + 1, INT_MAX, 1, " 当前时间10:00:00不在有效时间范围[10:00:01---]!"},
    };
    for (const auto& c : cases) {
        auto param = sliced();
        param->m_nMaxCancelCount = c.maxCancels;
        param->m_nMaxOrderCount = c.maxOrders;
        param->m_nValidTimeStart = c.start;
        param->m_nValidTimeEnd = c.end;
        const Slice stopped = slice(param);
        EXPECT_EQ(c.outcome, stopped.outcome) << c.name;
        // The tag comes first and the case's text has to match to its end, so a second reason
        // added to it would fail.
        EXPECT_EQ(tag(param) + c.text, stopped.text) << c.name;
        EXPECT_FALSE(stopped.placed) << c.name;
    }
    EXPECT_TRUE(m_counter->orders("sample_account").empty());
    // Inside the window, and with no window at all, the slice goes out.
    auto inside = sliced();
    // Start and end are both the current second, which shows that both bounds belong to the
    // window.
    inside->m_nValidTimeStart = now;
    inside->m_nValidTimeEnd = now;
    EXPECT_EQ(3, slice(inside).outcome);
    EXPECT_EQ(3, slice(sliced()).outcome);
}

TEST_F(AlgorithmTrade, TheRemainingVolumeStartsFromTheLargerOfFloorAndVolume) {
    auto param = sliced(OPT_BUY, 10000);
    param->m_eVolumeType = 11;
    // Neither dealt nor complete, so the order counts with its full 10000 as already placed.
    auto working = boost::make_shared<COrderInfo>();
    working->m_nVolume = 10000;
    const OrderMap orders{{1, working}};
    // 10000 planned less 10000 placed leaves 0. The slice is held and not stopped, as the open
    // order may still come back unfilled.
    EXPECT_EQ(1, slice(param, orders).outcome);
    EXPECT_EQ(tag(param) + " 10000股已全部委托!", slice(param, orders).text);
    // The floor of 12000 is larger than the parameter's 10000, so 12000 less 10000 leaves 2000 to
    // send.
    const Slice rest = slice(param, orders, 12000);
    EXPECT_EQ(3, rest.outcome);
    ASSERT_TRUE(rest.placed);
    EXPECT_EQ(2000, rest.placed->m_nVolume);
}

TEST_F(AlgorithmTrade, ATailBelowTheUnitIsSoldButNotBought) {
    // One finished and fully dealt order of 970 leaves 30 of the 1000, less than the unit of 100.
    const auto lastThirty = [](int volume) { return OrderMap{{1, finished(volume - 30, volume - 30)}}; };
    const Slice sold = slice(sliced(OPT_SELL, 1000), lastThirty(1000));
    EXPECT_EQ(3, sold.outcome);
    EXPECT_EQ("10.3500委托30股!", sold.text);
    ASSERT_TRUE(sold.placed);
    EXPECT_EQ(30, sold.placed->m_nVolume);
    EXPECT_EQ(ENTRUST_SELL, sold.placed->m_eEntrustBS);

    // The same 30 cannot be bought, and with no order open nothing can add to it, so the split
    // ends with 0.
    const auto bought = slice(sliced(OPT_BUY, 1000), lastThirty(1000));
    EXPECT_EQ(0, bought.outcome);
    EXPECT_EQ(tag(sliced()) + " 可委托量30小于最小委托单位[100], 停止下单!", bought.text);

    // While an order still works, the tail waits for it.
    auto orders = lastThirty(1000);
    auto working = boost::make_shared<COrderInfo>();
    // A volume of 0 keeps the rest at 30, so the open order itself is the only difference from the
    // first sale.
    working->m_nVolume = 0;
    orders[2] = working;
    const auto held = slice(sliced(OPT_SELL, 1000), orders);
    EXPECT_EQ(1, held.outcome);
    EXPECT_EQ(tag(sliced(OPT_SELL)) + " 可委托量30小于最小委托单位[100], 暂缓下单!", held.text);
    // Only the first sale reached the counter.
    EXPECT_EQ(1u, m_counter->orders("sample_account").size());
}

TEST_F(AlgorithmTrade, ARefusalByTheTaskIsOutcomeTwoWithTheRefusedOrder) {
    const auto paused = makeTask(TASK_STATUS_PAUSED);
    // The logic is attached as for the running task, so the status is what the refusal turns on.
    attachLogic(paused);
    utils::ScopedLogCapture log(g_KDStdLogger);
    const Slice refused = slice(sliced(), {}, 0, paused);
    EXPECT_EQ(2, refused.outcome);
    EXPECT_EQ("任务状态非运行中, 委托失败", refused.text);
    // The refused order is handed back with its error, so a caller can still show or store it.
    ASSERT_TRUE(refused.placed);
    EXPECT_EQ(100000, refused.placed->m_nErrorId);
    const auto errors = log.matching("order fail, 任务状态非运行中, 委托失败");
    // Exactly one line: the refusal must not be logged a second time further down.
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(utils::LOG_ERROR, errors[0].level);
    EXPECT_EQ("[kdservice::CCommonTradeFunc::algorithmTrade] " + paused->logTag() + " order fail, 任务状态非运行中, 委托失败",
              errors[0].text);
    EXPECT_TRUE(m_counter->orders("sample_account").empty());
}

// The host's refusal of a sent slice is the order's later news, whether the host replies before
// order_async returns or after: the slice counts as sent either way.
TEST_F(AlgorithmTrade, ARefusalByTheHostGivesTheSameOutcomeOnWhicheverThreadItReplies) {
    // Inline answers within the call and Held keeps the answer back until it is released, so both
    // orders of events are covered by the same checks.
    for (const auto mode : {host::HostPrimitive::ReplyMode::Inline, host::HostPrimitive::ReplyMode::Held}) {
        m_primitive->setReplyMode(mode);
        m_primitive->scriptNextReply(utils::KDError(12345, "refused"), nullptr);
        const Slice sent = slice(sliced());
        EXPECT_EQ(3, sent.outcome) << int(mode);
        EXPECT_EQ("10.3500委托1000股!", sent.text) << int(mode);
        m_primitive->setReplyMode(host::HostPrimitive::ReplyMode::Inline);
        m_primitive->releaseHeldReplies();
        // The reply is handled on the strand, so the order's error can be read only after the
        // strand has run empty. In the inline pass there is no held reply to release.
        drain();
        ASSERT_TRUE(sent.placed);
        EXPECT_EQ(12345, sent.placed->m_nErrorId) << int(mode);
    }
}

TEST_F(AlgorithmTrade, APriceOutsideTheBandIsHeldWithTheInstrumentsDecimals) {
    auto param = sliced();
    // The fixed price of 10.35 lies above the upper bound of 10.20. The slice is held and not
    // stopped.
    param->m_dPriceRangeMin = 10.0;
    param->m_dPriceRangeMax = 10.2;
    const Slice held = slice(param);
    EXPECT_EQ(1, held.outcome);
    EXPECT_EQ(tag(param) + " 当前委托价10.35超出区间[10.00 , 10.20]", held.text);
    // Without the instrument's detail four decimals.
    param->m_strMarket = "SZ";
    param->m_strCode = "000001";
    EXPECT_EQ(tag(param) + " 当前委托价10.3500超出区间[10.0000 , 10.2000]", slice(param).text);
}

TEST_F(AlgorithmTrade, AMarketThatTakesNoOrdersHoldsTheSliceWhileExchangesAreChecked) {
    // The record carries no instrument code, so it stands for the whole SH market.
    auto status = boost::make_shared<CExchangeStatus>();
    status->m_strExchangeId = "SH";
    status->m_nInstrumentStatus = '1';
    DataCenter::instance()->checkAccount(sampleAccount()->getHashKey(0))->putData(status);
    const auto param = sliced();
    m_taskCenter->setCheckExchange(true);
    const Slice held = slice(param);
    EXPECT_EQ(1, held.outcome);
    EXPECT_EQ(tag(param) + " 交易所SH当前状态[非交易]不接受委托申报, 暂缓报单!", held.text);
    // The same record is still in place, so the switch alone decides whether it holds the slice.
    m_taskCenter->setCheckExchange(false);
    EXPECT_EQ(3, slice(param).outcome);
}

TEST_F(AlgorithmTrade, RandomAndTimeWeightedSlicesGoOutAtTheCounter) {
    // 100 + 777 rem 400 = 477, rounded to 500.
    auto random = sliced();
    // The 400 in the sum above is the width between these two bounds, so the draw starts at the
    // minimum.
    random->m_nSingleNumMin = 100;
    random->m_nSingleNumMax = 500;
    // Two planned of 1000: a share of 500, moved down by 777 rem 100 = 77 to 423, rounded to 400.
    auto twap = sliced();
    twap->m_nMaxOrderCount = 2;
    twap->m_dVolumeRate = 0.2;
    const struct {
        Slicer slicer;
        boost::shared_ptr<CCodeOrderParam> param;
        int volume;
    } cases[] = {{Slicer::Random, random, 500}, {Slicer::Twap, twap, 400}};
    for (const auto& c : cases) {
        const Slice sent = sliceBy(c.slicer, c.param);
        EXPECT_EQ(3, sent.outcome) << sent.text;
        EXPECT_EQ(fmt::format("10.3500委托{0}股!", c.volume), sent.text);
        ASSERT_TRUE(sent.placed);
        EXPECT_EQ(c.volume, sent.placed->m_nVolume);
        // The counter keeps the orders of both passes, so the latest one is the one to compare.
        EXPECT_EQ(c.volume, m_counter->orders("sample_account").back().request.volume);
    }
}

TEST_F(AlgorithmTrade, ARandomSliceOfNothingIsHeldNotSent) {
    // 777 rem 777 draws 0 on a Beijing share, which takes odd lots: no slice, and none is sent.
    auto param = sliced();
    param->m_strMarket = "BJ";
    param->m_strCode = "830799";
    // Only the upper bound is set, which makes the divisor 777, the same as the random number.
    param->m_nSingleNumMax = 777;
    const Slice held = sliceBy(Slicer::Random, param);
    // Held with 1, since another draw can give a volume that may be sent.
    EXPECT_EQ(1, held.outcome);
    EXPECT_EQ(tag(param) + " 可委托量0小于最小委托单位[100], 暂缓下单!", held.text);
    EXPECT_FALSE(held.placed);
}

TEST_F(AlgorithmTrade, ARefusalByTheTaskIsOutcomeTwoInEverySlicer) {
    const auto paused = makeTask(TASK_STATUS_PAUSED);
    attachLogic(paused);
    auto twap = sliced();
    twap->m_nMaxOrderCount = 2;
    const struct {
        Slicer slicer;
        boost::shared_ptr<CCodeOrderParam> param;
        const char* function;
    } cases[] = {{Slicer::Random, sliced(), "randomTrade"}, {Slicer::Twap, twap, "twapTrade"}};
    for (const auto& c : cases) {
        // The capture is new in each pass, so the count of one line below applies to one slicer
        // alone.
        utils::ScopedLogCapture log(g_KDStdLogger);
        const Slice refused = sliceBy(c.slicer, c.param, false, paused);
        EXPECT_EQ(2, refused.outcome) << c.function;
        EXPECT_EQ("任务状态非运行中, 委托失败", refused.text) << c.function;
        ASSERT_TRUE(refused.placed) << c.function;
        EXPECT_EQ(100000, refused.placed->m_nErrorId);
        const auto errors = log.matching("order fail, 任务状态非运行中, 委托失败");
        ASSERT_EQ(1u, errors.size()) << c.function;
        // The log line names the function that was called, which tells the slicers apart although
        // the text is the same.
        EXPECT_EQ(fmt::format("[kdservice::CCommonTradeFunc::{0}] {1} order fail, 任务状态非运行中, 委托失败", c.function,
                              paused->logTag()),
                  errors[0].text);
    }
    EXPECT_TRUE(m_counter->orders("sample_account").empty());
}

TEST_F(AlgorithmTrade, TheTimeWeightedSplitEndsInsideItsWindowAndKeepsNoLimits) {
    const int now = static_cast<int>(utils::d8_datetimeToSecond(20260302, 100000));
    utils::ScopedTestClock clock(int64_t{now} * 1000);
    const struct {
        const char* name;
        int start;
        int end;
        int outcome;
        const char* text;  // after the parameter's tag, or the whole text when it starts with 母单
    } cases[] = {
        {"inside the window", now - 1, now + 1, 3, "母单42 拆单完成"},
        {"without a window", INT_MAX, INT_MAX, 3, "母单42 拆单完成"},
        {"past the end the window wins", INT_MAX, now - 1, 0, " 当前时间10:00:00超出有效时间范围[---09:59:59]!"},
        {"before the start", now + 1, INT_MAX, 1, " 当前时间10:00:00不在有效时间范围[10:00:01---]!"},
    };
    for (const auto& c : cases) {
        auto param = sliced();
        param->m_nParentOrderId = 42;
        param->m_nValidTimeStart = c.start;
        param->m_nValidTimeEnd = c.end;
        // The split is told as finished, so outcome 3 comes here without an order. The window is
        // checked before that: past the end gives 0 and before the start gives 1, even for a
        // finished split.
        const Slice ended = sliceBy(Slicer::Twap, param, true);
        EXPECT_EQ(c.outcome, ended.outcome) << c.name;
        const std::string text = c.text;
        // rfind from position 0 tests the start of the text. The finished text names the parent
        // order and has no tag before it; the window texts have one.
        EXPECT_EQ(text.rfind("母单", 0) == 0 ? text : tag(param) + text, ended.text) << c.name;
        EXPECT_FALSE(ended.placed) << c.name;
    }
    EXPECT_TRUE(m_counter->orders("sample_account").empty());

    // The random slicer keeps the cancel and order limits; the time-weighted one has none, and its
    // plan of 0 orders leaves the whole rest to this one.
    auto limited = sliced();
    // Both limits are 0, and the expected text shows that the cancel limit is checked before the
    // order limit.
    limited->m_nMaxOrderCount = 0;
    limited->m_nMaxCancelCount = 0;
    const Slice stopped = sliceBy(Slicer::Random, limited);
    EXPECT_EQ(0, stopped.outcome);
    EXPECT_EQ(tag(limited) + " 超过最大撤单次数限制0!", stopped.text);
    const Slice whole = sliceBy(Slicer::Twap, limited);
    EXPECT_EQ(3, whole.outcome) << whole.text;
    ASSERT_TRUE(whole.placed);
    EXPECT_EQ(1000, whole.placed->m_nVolume);
}

// Orders placed whole, and the single orders at the last price, at the sample counter.
class WholeOrders : public AlgorithmTrade {
protected:
    // A task that refuses every order in these tests because of its status, for the outcome 2
    // cases.
    boost::shared_ptr<TaskImp> pausedTask() {
        const auto paused = makeTask(TASK_STATUS_PAUSED);
        attachLogic(paused);
        return paused;
    }
    // A quote of 600000.SH whose only price is the last one.
    static boost::shared_ptr<CPriceData> lastPriceQuote(double last) {
        // The other price fields keep the values they are built with, so a test that gets a price
        // can only have it from the last one.
        auto quote = boost::make_shared<CPriceData>();
        quote->m_strMarket = "SH";
        quote->m_strCode = "600000";
        quote->m_dLastPrice = last;
        return quote;
    }
    // One call of timeIntervalTrade (or pemoAlgorithmTrade).
    Slice atLastPrice(bool pemo, int64_t volume, const boost::shared_ptr<CCodeOrderParam>& param,
                      const boost::shared_ptr<CPriceData>& quote, const OrderMap& orders = {},
                      const boost::shared_ptr<TaskImp>& task = nullptr) {
        Slice result;
        onStrand([&] {
            const auto& sender = task ? task : m_task;
            result.text = pemo ? CCommonTradeFunc::pemoAlgorithmTrade(volume, param, orders, quote, sender, {},
                                                                      result.outcome, result.placed)
                               : CCommonTradeFunc::timeIntervalTrade(volume, param, orders, quote, sender, {},
                                                                     result.outcome, result.placed);
        });
        return result;
    }
    // The order is checked against a fresh default parameter: sample_account, 600000.SH, 1000
    // shares. What was sent earlier counts only if it is passed in orders.
    bool external(const boost::shared_ptr<COrderInfo>& order, utils::KDError& error, const OrderMap& orders = {}) {
        bool sent = false;
        onStrand([&] { sent = CCommonTradeFunc::externalOrder(sliced(), orders, order, m_task, {}, error); });
        return sent;
    }
};

TEST_F(WholeOrders, AnOrdinaryTradePlacesTheWholeVolumeAndKeepsTheTaggedOrders) {
    const struct {
        const char* name;
        int priceType;
        const char* text;
    } cases[] = {
        {"at its price", PRTP_FIX, "10.3500全部委托!"},
        {"at a market price the market takes", 42, "市价全部委托"},
    };
    for (const auto& c : cases) {
        auto param = sliced();
        param->m_ePriceType = EPriceType(c.priceType);
        OrderMap orders;
        int outcome = -1;
        std::string text;
        utils::ScopedLogCapture log(g_KDStdLogger);
        // The map is filled by the call: the order placed appears in it under its own number.
        onStrand([&] { text = CCommonTradeFunc::ordinaryTrade(param, m_feed->snapshot(0), m_task, {}, orders, outcome); });
        EXPECT_EQ(3, outcome) << c.name;
        // Only the start is compared, as more may follow the market-price text.
        EXPECT_EQ(c.text, text.substr(0, std::string(c.text).size())) << c.name;
        ASSERT_EQ(1u, orders.size()) << c.name;
        EXPECT_EQ(1000, orders.begin()->second->m_nVolume);
        EXPECT_EQ(1u, log.matching("try order, ").size()) << c.name;
    }
    EXPECT_EQ(2u, m_counter->orders("sample_account").size());

    // Refused before it had a tag: outcome 2, and the map does not keep it.
    OrderMap orders;
    int outcome = -1;
    std::string text;
    // The paused task refuses before the order has the tag from which the map's key is made.
    const auto paused = pausedTask();
    onStrand([&] { text = CCommonTradeFunc::ordinaryTrade(sliced(), m_feed->snapshot(0), paused, {}, orders, outcome); });
    EXPECT_EQ(2, outcome);
    EXPECT_EQ("任务状态非运行中, 委托失败", text);
    EXPECT_TRUE(orders.empty());

    // No price: outcome 1, nothing ordered.
    auto unpriced = sliced();
    // Price type 5 takes its price from the quote, and the quote passed is null.
    unpriced->m_ePriceType = EPriceType(5);
    onStrand([&] { text = CCommonTradeFunc::ordinaryTrade(unpriced, nullptr, m_task, {}, orders, outcome); });
    EXPECT_EQ(1, outcome) << text;
    EXPECT_EQ(2u, m_counter->orders("sample_account").size());
}

TEST_F(WholeOrders, ASingleOrderCarriesItsSideAndTellsARefusal) {
    // Direction 48 is the buying side and 49 the selling side. Operation 51 is placed with 48 too,
    // at the price the caller gave.
    const struct {
        const char* name;
        int operation;
        int direction;
        double price;  // the caller's, and the one placed
    } cases[] = {
        {"a buy", OPT_BUY, 48, 10.35},
        {"a sell", OPT_SELL, 49, 10.35},
        {"an unpriced operation keeps the caller's price", 51, 48, 1.23},
    };
    for (const auto& c : cases) {
        auto param = sliced(c.operation);
        param->m_dPrice = c.price;
        int outcome = -1;
        boost::shared_ptr<COrderInfo> placed;
        onStrand([&] {
            // The price and the volume of 300 are passed in, and the order carries these and not
            // the parameter's 1000.
            CCommonTradeFunc::singleOrder(param, m_feed->snapshot(0), m_task, {}, outcome, placed, c.price, 300, "");
        });
        // The counter takes no operation 51 of this account: its refusal is the reply of an order
        // sent (outcome 3), whichever thread it comes on, and stays on the order.
        EXPECT_EQ(3, outcome) << c.name;
        ASSERT_TRUE(placed) << c.name;
        // Only operation 51 is expected to carry an error, and the other two must have none.
        EXPECT_EQ(c.operation == 51, placed->m_nErrorId != 0) << c.name;
        EXPECT_EQ(c.direction, placed->m_eEntrustBS) << c.name;
        EXPECT_DOUBLE_EQ(c.price, placed->m_dPrice) << c.name;
        EXPECT_EQ(300, placed->m_nVolume) << c.name;
    }
    const auto paused = pausedTask();
    // The two bad volumes get outcome 1 although the task is paused, so the volume is checked
    // before the task is asked. INT_MAX + 1 is the first value an order's int volume cannot hold;
    // it is computed in 64 bits so that the sum itself does not overflow.
    for (const int64_t volume : {int64_t{300}, int64_t{0}, int64_t{INT_MAX} + 1}) {
        int outcome = -1;
        boost::shared_ptr<COrderInfo> placed;
        std::string text;
        onStrand([&] {
            text = CCommonTradeFunc::singleOrder(sliced(), m_feed->snapshot(0), paused, {}, outcome, placed, 10.35, volume,
                                                 "");
        });
        if (volume == 300) {
            EXPECT_EQ(2, outcome);
            EXPECT_EQ("任务状态非运行中, 委托失败", text);
            ASSERT_TRUE(placed);
            EXPECT_EQ(100000, placed->m_nErrorId);
        } else {
            EXPECT_EQ(1, outcome) << volume;
            EXPECT_EQ(tag(sliced()) + " 单笔委托数量非法!", text);
            EXPECT_FALSE(placed);
        }
    }
}

TEST_F(WholeOrders, AnExternalOrderIsSentOnlyForTheParametersAccountInstrumentAndRest) {
    utils::KDError error;
    // Exactly the whole rest of 1000 is accepted, so the limit itself is allowed.
    EXPECT_TRUE(external(sampleBuy(1000), error)) << error.errorMsg();
    ASSERT_EQ(1u, m_counter->orders("sample_account").size());
    EXPECT_EQ(1000, m_counter->orders("sample_account")[0].request.volume);

    // One share above the rest. The earlier order of 1000 is not in the map passed, so the message
    // tells 0 already ordered and 1000 left.
    auto above = sampleBuy(1001);
    above->m_zuTag = boost::make_shared<CZuOrderTag>();
    // The session tag is set because the refusal text prints it.
    above->m_zuTag->m_strSessionTag = "s7";
    const OrderMap none;
    EXPECT_FALSE(external(above, error, none));
    EXPECT_EQ(100016, error.errorID());
    const std::string message = "当前下单量大于剩余量>>>stock: 600000 market: SH" + std::string(21, ' ') +
                                "m_strSessionTag: s7 总量: 1000 当前下单量: 1001 已下单量: 0 剩余量: 1000";
    EXPECT_EQ(message, error.errorMsg());
    // The refusal is written both to the error and to the order. The completion time closes the
    // order, which otherwise would look as if it still worked.
    EXPECT_EQ(100016, above->m_nErrorId);
    EXPECT_EQ(message, above->m_strErrorMsg);
    EXPECT_NE(0.0, above->m_dCompleteTime);

    // Each of these orders breaks one condition only, so its text shows which check refused it.
    auto otherAccount = sampleBuy(100);
    otherAccount->m_accountInfo = sampleAccount("rich_account");
    auto otherCode = sampleBuy(100);
    otherCode->m_strCode = "600001";
    auto noAccount = sampleBuy(100);
    noAccount->m_accountInfo.reset();
    const struct {
        const char* name;
        boost::shared_ptr<COrderInfo> order;
        const char* text;  // the start of the refusal
    } refused[] = {
        {"another account", otherAccount, "委托账号与任务不符"},
        {"no account", noAccount, "委托账号与任务不符"},
        {"another instrument", otherCode, "委托合约与任务不符"},
        {"no volume", sampleBuy(0), "委托数量非法"},
    };
    for (const auto& c : refused) {
        // A new error object for each case, so an id left from the case before cannot pass the
        // check.
        utils::KDError refusal;
        EXPECT_FALSE(external(c.order, refusal)) << c.name;
        EXPECT_EQ(100016, refusal.errorID()) << c.name;
        EXPECT_EQ(0u, refusal.errorMsg().rfind(c.text, 0)) << c.name << ": " << refusal.errorMsg();
        EXPECT_EQ(100016, c.order->m_nErrorId) << c.name;
        EXPECT_NE(0.0, c.order->m_dCompleteTime) << c.name;
    }
    EXPECT_EQ(1u, m_counter->orders("sample_account").size());
    EXPECT_TRUE(m_counter->orders("rich_account").empty());
}

TEST_F(WholeOrders, ADirectRepaymentTellsItsAmountOrItsRefusal) {
    auto param = sliced(25, 100);
    // The amount is what the text tells, as 1234.5 without padding; the parameter's volume of 100
    // does not appear.
    param->m_dRepayAmount = 1234.5;
    const auto paused = pausedTask();
    // The counter's own answer comes later (it takes no repayment without a price): the task's is
    // the one told.
    m_primitive->setReplyMode(host::HostPrimitive::ReplyMode::Held);
    const struct {
        boost::shared_ptr<TaskImp> task;
        int outcome;
        // The running task gives outcome 3 with the amount. The paused one gives 2 with the usual
        // text, so no order has to reach the counter for that answer.
        const char* text;
    } cases[] = {{m_task, 3, "1234.5已全部委托!"}, {paused, 2, "任务状态非运行中, 委托失败"}};
    for (const auto& c : cases) {
        int outcome = -1;
        std::string text;
        onStrand([&] { text = CCommonTradeFunc::directRepayTrade(param, c.task, {}, outcome); });
        EXPECT_EQ(c.outcome, outcome) << text;
        EXPECT_EQ(c.text, text);
    }
    // The held reply is let through and handled before the test ends, so none is left waiting when
    // the fixture is taken down.
    m_primitive->releaseHeldReplies();
    drain();
}

TEST_F(WholeOrders, AnOrderAtTheLastPriceIsSentOnlyWithAPriceAndAVolumeAnOrderHolds) {
    // 600000.SH a share of type 100003, whose quantity word the time-interval text leaves out.
    const ScopedSpecialKind shares(100003);
    // Both functions go through the same cases; they differ here only in the unit word of the
    // text.
    for (const bool pemo : {false, true}) {
        const char* name = pemo ? "pemoAlgorithmTrade" : "timeIntervalTrade";
        auto market = sliced();
        // The parameter asks for a market price type, and the order must still go out at the last
        // price of 10.5 with its own broker price type.
        market->m_ePriceType = EPriceType(42);
        utils::ScopedLogCapture log(g_KDStdLogger);
        const Slice sent = atLastPrice(pemo, 500, market, lastPriceQuote(10.5));
        EXPECT_EQ(3, sent.outcome) << name << ": " << sent.text;
        const std::string unit = pemo ? getStockUnit("SH", "600000") : "";
        EXPECT_EQ(0u, sent.text.rfind("10.5000委托500" + unit + "!", 0)) << name << ": " << sent.text;
        ASSERT_TRUE(sent.placed) << name;
        EXPECT_EQ(BROKER_PRICE_TYPE_50, sent.placed->m_eBrokerPriceType) << name << ": a market price type too";
        EXPECT_DOUBLE_EQ(10.5, sent.placed->m_dPrice) << name;
        EXPECT_EQ(ENTRUST_BUY, sent.placed->m_eEntrustBS) << name;
        // No earlier orders were passed, so the review finds nothing open and says so in one debug
        // line.
        const auto review = log.matching("all complete = true, order num = 0");
        ASSERT_EQ(1u, review.size()) << name;
        EXPECT_EQ(utils::LOG_DEBUG, review[0].level);

        // A last price of DBL_MAX is an unset one, and 0 is refused like it. The volumes fail on
        // either side of what an order can hold. All four are held with 1, since a later quote or
        // call may bring a usable value.
        const struct {
            const char* name;
            int64_t volume;
            double last;
            const char* text;  // after the parameter's tag
        } held[] = {
            {"no last price", 500, DBL_MAX, " 当前价格无效!"},
            {"a last price of 0", 500, 0.0, " 当前价格无效!"},
            {"a volume of 0", 0, 10.5, " 单笔委托数量非法!"},
            {"a volume above an order's", int64_t{INT_MAX} + 1, 10.5, " 单笔委托数量非法!"},
        };
        for (const auto& c : held) {
            const Slice nothing = atLastPrice(pemo, c.volume, sliced(), lastPriceQuote(c.last));
            EXPECT_EQ(1, nothing.outcome) << name << ": " << c.name;
            EXPECT_EQ(tag(sliced()) + c.text, nothing.text) << name << ": " << c.name;
            EXPECT_FALSE(nothing.placed) << name << ": " << c.name;
        }
        // Price and volume are good here, so the call gets as far as the task, whose refusal gives
        // 2 and an order.
        const Slice refused = atLastPrice(pemo, 500, sliced(), lastPriceQuote(10.5), {}, pausedTask());
        EXPECT_EQ(2, refused.outcome) << name;
        EXPECT_EQ("任务状态非运行中, 委托失败", refused.text) << name;
        ASSERT_TRUE(refused.placed) << name;
    }
    // One order for each function: the held and refused calls added none.
    EXPECT_EQ(2u, m_counter->orders("sample_account").size());
}

TEST_F(WholeOrders, TheLastPriceOrderReviewNamesTheOrdersNotYetComplete) {
    auto working = boost::make_shared<COrderInfo>();
    working->m_strMarket = "SH";
    working->m_strCode = "600000";
    // The first is finished and fully dealt, the second has no completion time, and the third is
    // finished with only 50 of 100 dealt.
    const OrderMap orders{{1, finished(100, 100)}, {2, working}, {3, finished(100, 50)}};
    utils::ScopedLogCapture log(g_KDStdLogger);
    const Slice sent = atLastPrice(false, 500, sliced(), lastPriceQuote(10.5), orders);
    EXPECT_EQ(3, sent.outcome) << sent.text;
    const auto open = log.matching("all complete = false, complete time zero order : ");
    // One line, for the second order. The third is not named although half of it is unfilled, so
    // the review goes by the completion time and not by the dealt volume.
    ASSERT_EQ(1u, open.size());
    EXPECT_NE(std::string::npos, open[0].text.find(working->getKey()));
    EXPECT_TRUE(log.matching("all complete = true").empty());
}

// The unfilled rest of a finished order of 1000 with 900 dealt, re-dispatched at the last price.
class UndealtDispatch : public AlgorithmTrade {
protected:
    boost::shared_ptr<CCodeOrderParam> taskParam() {
        auto param = sliced(OPT_BUY, 1000);
        // The rule gives the price type of the new order. The two super prices differ, 0.05 and
        // 0.02, so the price placed shows which one was added, if either was.
        param->m_eUndealtEntrustRule = EPriceType(5);
        param->m_nSuperPriceStart = 1;
        param->m_dSuperPriceValue = 0.05;
        param->m_dUndealtSuperPriceValue = 0.02;
        return param;
    }
    // The default leaves 100 unfilled, just the smallest volume that may be sent. The account is
    // set because a rest without one is refused.
    boost::shared_ptr<COrderInfo> rest(int volume = 1000, int dealt = 900) {
        auto order = finished(volume, dealt);
        order->m_accountInfo = sampleAccount();
        return order;
    }
    Slice dispatch(bool undealt, const boost::shared_ptr<CCodeOrderParam>& param,
                   const boost::shared_ptr<COrderInfo>& order, const OrderMap& orders = {}) {
        Slice result;
        const auto quote = m_feed->snapshot(0);
        // Only dispatchUndeal takes the task's other orders; for dispatchUndealed the map passed
        // here has no effect.
        onStrand([&] {
            result.text = undealt ? CCommonTradeFunc::dispatchUndealed(param, order, quote, m_task, {}, result.outcome,
                                                                       result.placed)
                                  : CCommonTradeFunc::dispatchUndeal(param, order, quote, m_task, {}, result.outcome,
                                                                     result.placed, orders);
        });
        return result;
    }
};

TEST_F(UndealtDispatch, TheRestItselfIsCheckedFirst) {
    auto ordinary = taskParam();
    // The rule is invalid here as well, yet the text is the one about the order type, which shows
    // that the type is checked first.
    ordinary->m_eOrderType = ORDER_TYPE_ORDINARY;
    ordinary->m_eUndealtEntrustRule = PRTP_INVALID;
    auto noRule = taskParam();
    noRule->m_eUndealtEntrustRule = PRTP_INVALID;
    auto noAccount = rest();
    noAccount->m_accountInfo.reset();
    const struct {
        boost::shared_ptr<CCodeOrderParam> param;
        boost::shared_ptr<COrderInfo> order;
        const char* text;
    } cases[] = {
        {ordinary, rest(), "普通交易不支持未成委托处理"},
        {noRule, rest(), "未成委托处理方式非法"},
        {taskParam(), noAccount, "账号数据为空"},
        {taskParam(), nullptr, "账号数据为空"},
        {taskParam(), rest(1000, 950), "委托剩余量小于单笔委托最小量"},
    };
    for (const bool undealt : {false, true}) {
        for (const auto& c : cases) {
            utils::ScopedLogCapture log(g_KDStdLogger);
            const Slice refused = dispatch(undealt, c.param, c.order);
            EXPECT_EQ(0, refused.outcome) << c.text;
            EXPECT_EQ(c.text, refused.text);
            EXPECT_FALSE(refused.placed) << c.text;
            // These refusals are only returned to the caller; nothing is written to the log.
            EXPECT_TRUE(log.lines().empty()) << c.text;
        }
    }
    EXPECT_TRUE(m_counter->orders("sample_account").empty());
}

TEST_F(UndealtDispatch, TheRestGoesOutAtTheRulesPriceTypeWithItsOwnSuperPrice) {
    // Taken before the dispatches as the base for both prices. The difference between the two
    // functions is then the super price alone.
    const auto last = m_feed->snapshot(0)->m_dLastPrice;
    const Slice undeal = dispatch(false, taskParam(), rest());
    EXPECT_EQ(3, undeal.outcome) << undeal.text;
    ASSERT_TRUE(undeal.placed);
    EXPECT_EQ(100, undeal.placed->m_nVolume);
    EXPECT_NEAR(last, undeal.placed->m_dPrice, 1e-9) << "no super price";
    const Slice undealt = dispatch(true, taskParam(), rest());
    EXPECT_EQ(3, undealt.outcome) << undealt.text;
    ASSERT_TRUE(undealt.placed);
    // The 0.02 set for unfilled rests is added to the last price for a purchase, and the
    // parameter's ordinary 0.05 is not.
    EXPECT_NEAR(last + 0.02, undealt.placed->m_dPrice, 1e-9) << "the rule's super price";
}

TEST_F(UndealtDispatch, OnlyTheFirstDispatcherCountsTheTasksOrdersAndKeepsItsBand) {
    auto limited = taskParam();
    limited->m_nMaxOrderCount = 1;
    const OrderMap orders{{1, rest()}};
    // One order is already in the map and one is allowed, so the first dispatcher stops with 0.
    // The second is given no orders to count and sends.
    EXPECT_EQ(0, dispatch(false, limited, rest(), orders).outcome);
    EXPECT_EQ(3, dispatch(true, limited, rest()).outcome);

    auto banded = taskParam();
    // The last price lies outside this band, so the first dispatcher holds the rest with 1 while
    // the second sends it all the same.
    banded->m_dPriceRangeMin = 1.0;
    banded->m_dPriceRangeMax = 2.0;
    EXPECT_EQ(1, dispatch(false, banded, rest()).outcome);
    EXPECT_EQ(3, dispatch(true, banded, rest()).outcome);

    // The rest of 300 of a task of 1000 whose orders account for 700 is the whole remaining volume.
    const OrderMap accounted{{1, finished(1000, 700)}};
    const Slice tail = dispatch(false, taskParam(), rest(1000, 700), accounted);
    EXPECT_EQ(3, tail.outcome) << tail.text;
    ASSERT_TRUE(tail.placed);
    EXPECT_EQ(300, tail.placed->m_nVolume);
}

}  // namespace
}  // namespace kdservice
