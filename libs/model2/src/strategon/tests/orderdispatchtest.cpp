// The per-bar order senders: what reaches the host's trade commander, what the trading-record
// subscribers are told, and when nothing happens.
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "motorlib/FormulaEnv.h"
#include "python/strategon.h"
#include "pythonenv.h"
#include "recordingcommander.h"
#include "strategontestaccess.h"
#include "utils/LogCapture.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Queues order records straight into a strategy, calls its senders by hand and compares what a
// recording commander received with what the trading-record signal reported. The fixture reaches
// the private queues through StrategonTestAccess and installs the commander in the static
// FormulaEnv::s_tradeCommander, which TearDown must clear again. Whether a sender acts depends on
// state that SetUp puts in place: trading enabled, arrived_data_type 1 and, for placed orders,
// last_bar 1. The tests then change one of these at a time. Back-test orders take a separate
// commander and a separate queue.
#define DISPATCH_TEST KD_ENGINE_SUITE(OrderDispatch)

namespace {

// Main contracts of futures products: the code with "M" appended.
class MainContracts : public quoter::IQuoteSub {
public:
    int getCustomPeriodCount(const std::string&) override { return 1; }
    // The added M makes a conversion visible: rb turns into rbM, so a sent code without it was
    // passed on as the script wrote it.
    std::string getMainContract(const std::string&, const std::string& code) override { return code + "M"; }
};

// Returns a new record on each call. The tests keep the pointer, because the senders write
// sentFlag and currentTime into the queued object itself and the reports are compared by pointer.
std::shared_ptr<se::PassorderArguments> record(int orderType, const std::string& account, const std::string& code) {
    auto r = std::make_shared<se::PassorderArguments>();
    r->opType = 23;
    r->orderType = orderType;
    r->accountID = account;
    r->orderCode = code;
    r->strategyName = "s";
    r->extraId = 0;
    return r;
}

class DISPATCH_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    // Trading has to be enabled in the parameters before the strategy is created from them. The
    // two context fields stand for realtime data on the last bar, the state in which the senders
    // act.
    void SetUp() override {
        se::RPCFormulaParam param = testRunParam("dispatch");
        param.m_bTradeFuncEnabled = true;
        m_strategy = createTestStrategy(param);
        ASSERT_TRUE(m_strategy);
        m_strategy->setQuoteSubscriber(std::make_shared<MainContracts>());
        m_strategy->getContextInfo().arrived_data_type = 1;
        m_strategy->getContextInfo().last_bar = 1;
        m_commander = std::make_shared<RecordingCommander>();
        se::FormulaEnv::s_tradeCommander = m_commander;
        // Keeps each batch as it arrives, so m_reports shows how many reports were made as well as
        // which records they held.
        access().tradingRecordSignal().connect(
            [this](const std::string& requestId, const se::Strategon::TradingRecords& batch) {
                EXPECT_EQ(requestId, "dispatch");
                m_reports.push_back(batch);
            });
    }

    // The commander is static and would outlive this test, so it is cleared before the work loop
    // is drained.
    void TearDown() override {
        se::FormulaEnv::s_tradeCommander.reset();
        drainLoop(g_workLoop);  // a stopped strategy's clean-up ends before the process does
    }

    se::StrategonTestAccess access() { return se::StrategonTestAccess(*m_strategy); }

    std::shared_ptr<se::Strategon> m_strategy;
    std::shared_ptr<RecordingCommander> m_commander;
    std::vector<se::Strategon::TradingRecords> m_reports;
};

// key-b is queued before key-a, yet a goes out first, since the key decides and not the time of
// insertion. The algorithm queue follows as a whole, with its own report.
TEST_F(DISPATCH_TEST, QueuedOrdersGoOutInKeyOrderAndAreReportedPerQueue) {
    auto b = record(1101, "acc", "600000.SH");
    auto a = record(2331, "acc", "rb.SF");
    auto algo = record(1101, "acc2", "rb.SF");
    algo->extraId = -1;
    access().passorders()["key-b"] = b;
    access().passorders()["key-a"] = a;
    access().algoPassorders()["key-c"] = {"twap-params", algo};
    access().doPassorder();

    // Type 2331 leaves rb.SF alone, while type 1101 turns 600000.SH into SH600000M and the
    // algorithm order's rb.SF into rbM. The -1 is the extraId set on the algorithm record above.
    const std::vector<SentOrder> expected = {{"passorder", "acc", "rb.SF", "", 0, "{}", ""},
                                             {"passorder", "acc", "SH600000M", "", 0, "{}", ""},
                                             {"algo_passorder", "acc2", "rbM", "twap-params", -1, "{}", ""}};
    EXPECT_EQ(m_commander->sent, expected);
    ASSERT_EQ(m_reports.size(), 2u) << "one report per queue";
    EXPECT_EQ(m_reports[0], (se::Strategon::TradingRecords{a, b}));
    EXPECT_EQ(m_reports[1], se::Strategon::TradingRecords{algo});
    // The strategy's own list runs on across both queues, in the order of sending, although the
    // reports were split.
    EXPECT_EQ(access().tradingRecords(), (se::Strategon::TradingRecords{a, b, algo}));
    for (const auto& r : {a, b, algo}) {
        EXPECT_EQ(r->sentFlag, 1);
        EXPECT_GT(r->currentTime, 0);
    }
    EXPECT_EQ(b->orderCode, "600000.SH") << "the record keeps the script's code";
}

// For a converted order the code is cut at its dot: rb2310.SF gives rb2310, then rb2310M, and the
// market SF is dropped. With 600000.SH the market stays in front, giving SH600000M. Codes that
// can't be cut, and order types outside the futures ones, go out unchanged.
TEST_F(DISPATCH_TEST, FuturesOrdersNameTheMainContract) {
    struct Case {
        int orderType;
        const char* code;
        const char* sent;
        const char* why;
    };
    const Case cases[] = {{1101, "rb2310.SF", "rb2310M", "a futures market: the main contract alone"},
                          {11, "IF2312.IF", "IF2312M", "order type 11"},
                          {12, "sc.INE", "scM", "order type 12"},
                          {1999, "600000.SH", "SH600000M", "another market: the market, then the contract"},
                          {1000, "600000", "600000", "a code that does not split"},
                          {1000, "A.B.C", "A.B.C", "two dots and no overseas market: no split"},
                          {2331, "rb2310.SF", "rb2310.SF", "not a futures order type"},
                          {999, "rb2310.SF", "rb2310.SF", "below the range"}};
    for (const Case& c : cases) {
        // The recorder and the queue are both emptied, so that sent[0] belongs to this case and
        // not to an earlier one.
        m_commander->sent.clear();
        access().passorders().clear();
        access().passorders()["k"] = record(c.orderType, "acc", c.code);
        access().doPassorder();
        ASSERT_EQ(m_commander->sent.size(), 1u) << c.why;
        EXPECT_EQ(m_commander->sent[0].code, c.sent) << c.why;
    }
}

// Disabled trading sends nothing yet reports every record, marked unsent; without a commander the
// records count as sent.
TEST_F(DISPATCH_TEST, RecordsAreReportedWhetherOrNotTheyReachTheHost) {
    auto unsent = record(2331, "acc", "600000.SH");
    access().passorders()["k"] = unsent;
    // Only the switch changes here; the commander is still installed, so an empty sent list shows
    // that the switch alone holds the order back.
    m_strategy->disableTradeFunc();
    access().doPassorder();
    EXPECT_TRUE(m_commander->sent.empty());
    EXPECT_EQ(unsent->sentFlag, 0);

    m_strategy->enableTradeFunc();
    se::FormulaEnv::s_tradeCommander.reset();
    auto noHost = record(2331, "acc", "600000.SH");
    access().passorders()["k"] = noHost;
    access().doPassorder();
    EXPECT_EQ(noHost->sentFlag, 1);
    // Each doPassorder call adds one report with just its own record, so the first record isn't
    // reported again by the second call.
    EXPECT_EQ(m_reports, (std::vector<se::Strategon::TradingRecords>{{unsent}, {noHost}}));
}

// One entry waits in each of the three queues, so every sender has something it could send when it
// is called.
TEST_F(DISPATCH_TEST, NothingMovesOutsideRealtimeDataOrOnceStopped) {
    access().passorders()["k"] = record(2331, "acc", "600000.SH");
    access().smartAlgoPassorders()["k"] = {boost::make_shared<se::CSmartAlgoParam>(), record(2331, "acc", "600000.SH")};
    access().orders()["k"] = std::make_shared<se::OrderArguments>();
    m_strategy->getContextInfo().arrived_data_type = 0;
    utils::ScopedLogCapture log(se::engineLogger());
    access().doPassorder();
    access().doSmartAlgoPassorder();
    access().doOrder();
    EXPECT_TRUE(m_commander->sent.empty());
    EXPECT_TRUE(log.lines().empty()) << "a history run is no reason to log";

    // Realtime data comes back before the strategy is stopped, which leaves the stop as the only
    // reason for the senders to hold back.
    m_strategy->getContextInfo().arrived_data_type = 1;
    m_strategy->unsubscribe();
    log.clear();
    access().doPassorder();
    access().doSmartAlgoPassorder();
    access().doOrder();
    EXPECT_TRUE(m_commander->sent.empty());
    EXPECT_TRUE(m_reports.empty());
    EXPECT_TRUE(access().tradingRecords().empty());
    std::vector<std::string> texts;
    for (const auto& line : log.lines()) texts.push_back(line.text);
    // The whole list is compared, so each sender must log exactly one line, in the order of the
    // calls, and nothing else may be logged.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Strategon::doPassorder skip, formula has been unrequested, requestID:dispatch",
                         "Strategon::doSmartAlgoPassorder skip, formula has been unrequested, requestID:dispatch",
                         "Strategon::doOrder skip, formula has been unrequested, requestID:dispatch"}));
}

TEST_F(DISPATCH_TEST, SmartAlgorithmOrdersGiveTheHostItsOwnParameters) {
    auto param = boost::make_shared<se::CSmartAlgoParam>();
    param->m_strAlgoName = "VWAP";
    auto r = record(1101, "acc", "rb.SF");
    access().smartAlgoPassorders()["k"] = {param, r};
    access().doSmartAlgoPassorder();
    EXPECT_EQ(m_commander->sent, (std::vector<SentOrder>{{"SMARTALGOPYPASSORDER", "acc", "rbM", "", 0, "{}", "VWAP"}}));
    // The algorithm name VWAP arrives with the order, but in a different object, so the host does
    // not share the queued parameters.
    EXPECT_NE(m_commander->lastSmartParam, param) << "a copy, not the queued record";
    EXPECT_EQ(m_reports, std::vector<se::Strategon::TradingRecords>{{r}});
}

TEST_F(DISPATCH_TEST, PlaceOrdersGoOutOnlyOnTheLastRealtimeBarAndAreNotReported) {
    auto order = std::make_shared<se::OrderArguments>();
    order->orderCode = "600000.SH";
    order->orderParam = "p";
    access().orders()["place-key"] = order;
    m_strategy->getContextInfo().last_bar = 0;
    access().doOrder();
    EXPECT_TRUE(m_commander->sent.empty()) << "not the last bar";
    m_strategy->getContextInfo().last_bar = 1;
    // The order is not queued again between the two calls. It goes out now because the call on the
    // earlier bar left it in the queue.
    access().doOrder();
    EXPECT_EQ(m_commander->sent, (std::vector<SentOrder>{{"placeorder", "place-key", "600000.SH", "p", 0, "", ""}}));
    EXPECT_TRUE(m_reports.empty());
    EXPECT_TRUE(access().tradingRecords().empty());
}

TEST_F(DISPATCH_TEST, BackTestOrdersGoToTheBackTestUnconvertedAndLeaveTheQueue) {
    auto backTest = std::make_shared<RecordingCommander>();
    // The back-test commander is set on the work loop rather than from the test's own thread.
    se::runOnLoop<void>(g_workLoop, [&] { m_strategy->setBackTest(backTest); });
    auto r = record(1101, "acc#secu@centre", "rb.SF");
    // The 9 does not show in the sent entry below, which has 0 in that place.
    r->extraId = 9;
    access().backtestPassorders()["k"] = r;
    m_strategy->unsubscribe();  // no stop test for back-test orders
    access().doBacktestPassorder();
    // The account keeps its # and @ parts and rb.SF stays whole, although type 1101 turns the same
    // code into rbM when it goes to the host.
    EXPECT_EQ(backTest->sent, (std::vector<SentOrder>{{"passorder", "acc#secu@centre", "rb.SF", "", 0, "{}", ""}}));
    EXPECT_TRUE(m_commander->sent.empty()) << "the host's commander is not involved";
    EXPECT_TRUE(access().backtestPassorders().empty());
    EXPECT_TRUE(m_reports.empty());
}

}  // namespace
