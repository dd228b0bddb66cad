#pragma once
// A running task with the callback logic and the algorithmic trade driver, built as the task centre
// builds them, over the task fixture's host (the sample counter answers inline). The host clock
// stands at 10:00:00 (UTC+8) on 2025-12-19 until a test moves it; timers are recorded (m_waits)
// and fired by the test; log lines are captured.
#include "TaskFixture.h"

#include "calgorithmtrade/CAlgorithmTrade.h"
#include "taskcenter/CallbackTaskLogic.h"

#include "corerecs/ExchangeStatus.h"
#include "utils/Clock.h"
#include "utils/DateTime.h"
#include "utils/LogCapture.h"

#include <boost/make_shared.hpp>

#include <clocale>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kdservice {

// The driver's private handlers and state, for its tests.
struct CAlgorithmTradeTestAccess {
    using Trade = boost::shared_ptr<CAlgorithmTrade>;
    static void onTimer(const Trade& trade) { trade->onTimer(); }
    static void onPriceData(const Trade& trade, const boost::shared_ptr<CPriceData>& quote) { trade->onPriceData(quote); }
    static void onExchangeStatus(const Trade& trade) { trade->onExchangeStatus(boost::make_shared<CExchangeStatus>()); }
    static void onOrderInfo(const Trade& trade, const boost::shared_ptr<IData>& push) { trade->onOrderInfo(push); }
    static void onOrderCallback(const Trade& trade, const boost::shared_ptr<IData>& reply) {
        trade->onOrderCallback(reply, utils::KDError());
    }
    static void onCancelCallback(const Trade& trade, const boost::shared_ptr<IData>& reply,
                                 const utils::KDError& error) {
        trade->onCancelCallback(reply, error);
    }
    static void onCancelTimer(const Trade& trade, const boost::shared_ptr<COrderInfo>& order) {
        trade->onCancelTimer(order);
    }
    static void onCancelError(const Trade& trade, const boost::shared_ptr<IData>& push) { trade->onCancelError(push); }
    static std::map<uint64_t, boost::shared_ptr<COrderInfo>> orders(const Trade& trade) { return trade->m_mapOrders; }
    static std::vector<SOperation>& operations(const Trade& trade) { return trade->m_vecOperations; }
    static bool ordered(const Trade& trade) { return trade->m_bOrdered; }
};

using TradeAccess = CAlgorithmTradeTestAccess;

class AlgorithmTradeFixture : public TaskFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TaskFixture::SetUp());
        // The lines and texts compared hold Chinese text.
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }

    // Epoch seconds of the time of day (hhmmss, UTC+8) on the fixture's day.
    static int at(int hhmmss) { return int(utils::d8_datetimeToSecond(20251219, hhmmss)); }
    void setTime(int hhmmss) { m_clock.clock().setNowMs(int64_t(at(hhmmss)) * 1000); }

    // A buy of 600000.SH of the sample account in slices of a fifth of its volume at a fixed 10.35,
    // every 5 seconds.
    boost::shared_ptr<CCodeOrderParam> slicedBuy(int64_t volume = 1000) {
        auto param = orderParam("SH", "600000", volume);
        param->m_accountInfo = sampleAccount();
        param->m_eOrderType = EOrderType(1);
        param->m_eOperationType = OPT_BUY;
        param->m_ePriceType = PRTP_FIX;
        param->m_dPrice = 10.35;
        param->m_eVolumeType = 10;
        param->m_dVolumeRate = 0.2;
        param->m_dPlaceOrderInterval = 5;
        return param;
    }
    // The running task of the parameter, its logic and its driver.
    void build(const boost::shared_ptr<CCodeOrderParam>& param, int status = TASK_STATUS_RUNNING) {
        m_task = makeTask(status, 1, 0, {param});
        m_built.push_back(m_task);
        m_logic = boost::make_shared<CallbackTaskLogic>(m_strand, m_task->getTaskDetail());
        m_logic->setParam(*m_task->getTaskDetail());
        m_logic->setTaskImp(m_task);
        m_trade = boost::make_shared<CAlgorithmTrade>();
        m_logic->setTrade(m_trade);
        m_task->setTaskLogic(m_logic);
    }
    // Publishes the feed's first snapshot (10.35, 2151 lots), which the host then answers quotes with.
    void publishFirstQuote() {
        ASSERT_TRUE(m_feed->publishNext());
        m_feed->waitUntilIdle();
    }
    // Runs the logic, which hands the driver its task and parameters.
    void start() {
        onStrand([this] { m_logic->runInstantly(); });
    }
    // The tasks stop, which ends their quote subscriptions at the host (they hold the task).
    void TearDown() override {
        onStrand([this] {
            for (const auto& task : m_built) task->stop();
        });
        TaskFixture::TearDown();
    }
    template <class Fn>
    void onTrade(Fn fn) {
        onStrand([this, fn] { fn(m_trade); });
    }

    // A quote of 600000.SH.
    static boost::shared_ptr<CPriceData> quote(double last, int volume, int tick = 1, double open = 10.36) {
        auto result = boost::make_shared<CPriceData>();
        result->m_strMarket = "SH";
        result->m_strCode = "600000";
        result->m_dLastPrice = last;
        result->m_nVolume = volume;
        result->m_nTickSeq = tick;
        result->m_dOpenPrice = open;
        return result;
    }

    std::string lastMessage() {
        const auto all = reports();
        return all.empty() ? std::string() : all.back()->m_strMsg;
    }
    int lastStatus() {
        const auto all = reports();
        return all.empty() ? -1 : int(all.back()->m_eStatus);
    }
    // The waits armed after the first `mark` ones.
    std::vector<int64_t> armedSince(size_t mark) {
        const auto all = m_waits.armed();
        return mark < all.size() ? std::vector<int64_t>(all.begin() + long(mark), all.end()) : std::vector<int64_t>();
    }
    // A parameter whose slices are priced at the last price, so that no slice goes out before a
    // valid quote.
    boost::shared_ptr<CCodeOrderParam> atLastPrice(boost::shared_ptr<CCodeOrderParam> param) {
        param->m_ePriceType = EPriceType(5);
        return param;
    }
    // The orders the counter received for the sample account.
    size_t placed() { return m_counter->orders("sample_account").size(); }
    size_t linesWith(const std::string& fragment) { return m_log.matching(fragment).size(); }

    utils::ScopedTestClock m_clock{int64_t(at(100000)) * 1000};
    utils::ScopedLogCapture m_log;
    boost::shared_ptr<TaskImp> m_task;
    std::vector<boost::shared_ptr<TaskImp>> m_built;
    boost::shared_ptr<CallbackTaskLogic> m_logic;
    boost::shared_ptr<CAlgorithmTrade> m_trade;
};

// The tag of the driver's lines and texts for the sample account's 600000.SH.
inline const std::string kCodeTag = "[sample_account] [SH600000]";

}  // namespace kdservice
