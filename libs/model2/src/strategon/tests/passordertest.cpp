// passorder from a script: the order key and record, the bar queue, the immediate sends on the
// trade thread, the back-test route, how module functions find their strategy and commander, and
// the tick time of condition orders.
#include "PaperTradeCommander.h"
#include "TempFolder.h"
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "motorlib/FormulaEnv.h"
#include "python/pyfunctab.h"
#include "python/pypassorder.h"
#include "python/strategon.h"
#include "recordingcommander.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>  // the list of strings the script collects

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace py = pybind11;

#define PASSORDER_TEST KD_ENGINE_SUITE(Passorder)

namespace {

using Records = se::Strategon::TradingRecords;

constexpr int kBars = 10;
constexpr int64_t kFirstBarTime = 1700000000000;

// The script's place(C, ...) calls passorder from line 42 with its arguments and the context.
std::string placingScript() {
    std::string script;
    for (int line = 1; line <= 40; ++line) script += "#\n";
    script += "def place(C, *args):\n";
    script += "    return passorder(*(args + (C,)))\n";
    script += kRaisedHelperSource;
    return script;
}

class PASSORDER_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override { se::FormulaEnv::s_tradeCommander = m_commander; }

    void TearDown() override {
        drainLoop(g_tradeLoop);
        se::FormulaEnv::s_tradeCommander.reset();
        for (const auto& strategy : m_strategies) onWork([&] { strategy->stop(); });
        drainLoop(g_workLoop);
    }

    // A strategy of the request id that loaded the placing script as "<formula>.py", on the last
    // of ten bars of realtime data, after a first bar, with the context account A.
    se::Strategon& loaded(const std::string& requestId, const std::string& formula = "F") {
        se::RPCFormulaParam param = testRunParam(requestId);
        param.m_bTradeFuncEnabled = true;
        std::shared_ptr<se::Strategon> strategy = createTestStrategy(param);
        const std::string path = m_scripts.write(formula + ".py", placingScript());
        EXPECT_EQ(onWork<int>([&] { return strategy->loadFile(path, "key"); }), 0);
        se::ContextInfo& context = strategy->getContextInfo();
        for (int i = 0; i < kBars; ++i) context.bar_timetags.push_back(kFirstBarTime + i);
        context.time_tick_size.set(kBars);
        context.current_bar.set(kBars - 1);
        context.previous_bar = kBars - 1;
        context.last_bar = 1;
        context.arrived_data_type = 1;
        context.account_id = "A";
        se::StrategonTestAccess(*strategy).tradingRecordSignal().connect(
            [this](const std::string&, const Records& records) {
                std::lock_guard<std::mutex> lock(m_reportsLock);
                m_reports.push_back(records);
            });
        m_strategies.push_back(strategy);
        return *strategy;
    }

    std::vector<Records> reports() {
        std::lock_guard<std::mutex> lock(m_reportsLock);
        return m_reports;
    }

    // Sets a Python function of the script's namespace that answers from the engine.
    template <class F>
    void defineInScript(se::Strategon& strategy, const char* name, F function) {
        onWork([&] { scriptScope(strategy)[name] = py::cpp_function(function); });
    }

    // Which commander se::getTradeCommander gives, by name.
    std::string commanderName(const std::shared_ptr<se::TradeCommander>& commander) const {
        if (!commander) return "none";
        if (commander == m_commander) return "paper";
        if (commander == m_backTest) return "back test";
        return "other";
    }

    TempFolder m_scripts;
    std::shared_ptr<se::PaperTradeCommander> m_commander = std::make_shared<se::PaperTradeCommander>();
    std::shared_ptr<RecordingCommander> m_backTest = std::make_shared<RecordingCommander>();
    std::vector<std::shared_ptr<se::Strategon>> m_strategies;
    std::mutex m_reportsLock;
    std::vector<Records> m_reports;
};

// The key is formatted into a buffer of 255 bytes: a long name is cut, the price and user order id
// are never part of it.
TEST(KD_ENGINE_SUITE(PassorderKey), IsCutAt254Characters) {
    EXPECT_EQ(se::passorderKey(23, 1101, "A", "C", 5, 100, "N", 0, 42), "23_1101_A_C_5_100.000000_N_0_42");
    const std::string key = se::passorderKey(23, 1101, "A", "C", 5, 100, std::string(300, 'n'), 0, 42);
    EXPECT_EQ(key.size(), 254u);
    EXPECT_EQ(key.substr(0, 26), "23_1101_A_C_5_100.000000_n");
    EXPECT_EQ(se::recordStrategyName("", "", "F"), "_&&&__&&&_F");
}

TEST_F(PASSORDER_TEST, ShortFormQueuesUnderItsKeyForTheContextAccount) {
    se::Strategon& strategy = loaded("form5");
    se::StrategonTestAccess access(strategy);
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', 'C', 5, 10.5, 100)"), 0);
    ASSERT_EQ(access.passorders().size(), 1u);
    // The key keeps the account as the script wrote it (empty); the record gets the context's.
    const auto queued = access.passorders().find("23_1101__C_5_100.000000__0_42");
    ASSERT_NE(queued, access.passorders().end()) << access.passorders().begin()->first;
    const se::PassorderArguments& record = *queued->second;
    EXPECT_EQ(record.accountID, "A");
    EXPECT_EQ(record.strategyName, "_&&&__&&&_F");
    EXPECT_EQ(record.formulaName, "F");
    EXPECT_EQ(record.modelPrice, 10.5);
    EXPECT_EQ(record.extraId, 0);
    EXPECT_EQ(record.extraParam.jsonString(),
              R"({"m_reqId":"form5","m_strSecuAccount":"","m_strCenterType":""})");

    // The full form: name and user order id reach the record's strategy name, the key holds the name only.
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 24, 1101, 'B', 'C', 5, 10.5, 100, 'N', 0, 'U')"), 0);
    const auto full = access.passorders().find("24_1101_B_C_5_100.000000_N_0_42");
    ASSERT_NE(full, access.passorders().end());
    EXPECT_EQ(full->second->strategyName, "N_&&&_U_&&&_F");
    EXPECT_EQ(full->second->accountID, "B");
}

TEST_F(PASSORDER_TEST, WrongArgumentTypesAndUnknownStrategies) {
    se::Strategon& strategy = loaded("types");
    utils::ScopedLogCapture log(se::engineLogger());
    // No form takes a float where an integer stands; nothing is logged.
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(place, C, 23, 1101, '', 'C', 5.0, 10.5, 100)"), "TypeError");
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(place, C, 23, 1101, '', 'C', 5, 10.5, 100, 1.0)"),
              "TypeError");
    EXPECT_TRUE(log.matching("python passorder start").empty());
    EXPECT_TRUE(se::StrategonTestAccess(strategy).passorders().empty());

    execInScript(strategy, "class Other: pass\nother = Other()\nother.request_id = 'rX'\nother.barpos = 0\n"
                           "other.time_tick_size = 0\n");
    EXPECT_EQ(evalInScript<int>(strategy, "passorder(23, 1101, '', 'C', 5, 10.5, 100, other)"), -1);
    EXPECT_EQ(log.matching("passorder cp, formula instance not found, rX").size(), 1u);
    // A context without the attributes passorder reads raises to the script.
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(passorder, 23, 1101, '', 'C', 5, 10.5, 100, None)"),
              "AttributeError");
}

TEST_F(PASSORDER_TEST, TheBarQueueTakesOrdersOnTheLastBarOnlyAndOnePerKey) {
    se::Strategon& strategy = loaded("queue");
    se::StrategonTestAccess access(strategy);
    se::ContextInfo& context = strategy.getContextInfo();
    context.last_bar = 0;
    context.current_bar.set(3);
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', 'C', 5, 10.5, 100)"), 0);
    EXPECT_EQ(log.matching("passorder cp, skip, quickTrade: 0, barpos:3, total:10, arrivedDataType:1, isLastBar:false")
                  .size(),
              1u);
    EXPECT_TRUE(access.passorders().empty());

    context.last_bar = 1;
    execInScript(strategy, "for price in (10.5, 11.0): place(C, 23, 1101, '', 'C', 5, price, 100)");
    ASSERT_EQ(access.passorders().size(), 1u) << "the price is not part of the key";
    EXPECT_EQ(access.passorders().begin()->second->modelPrice, 11.0);
}

TEST_F(PASSORDER_TEST, AccountTextsSplitIntoAccountSecuritiesAccountAndCentreType) {
    se::Strategon& strategy = loaded("accounts");
    se::StrategonTestAccess access(strategy);
    struct Case {
        std::string text;
        std::string account, secu, centre;
    };
    const std::vector<Case> cases = {
        {"A#S@C", "A", "S", "C"}, {"A@C", "A", "", "C"}, {"A#S", "A", "S", ""}, {"#S", "", "S", ""}, {"Z", "Z", "", ""}};
    for (const auto& c : cases) {
        access.passorders().clear();
        EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '" + c.text + "', 'C', 5, 10.5, 100)"), 0);
        ASSERT_EQ(access.passorders().size(), 1u) << c.text;
        const se::PassorderArguments& record = *access.passorders().begin()->second;
        EXPECT_EQ(record.accountID, c.account) << c.text;
        EXPECT_EQ(record.extraParam.jsonString(), R"({"m_reqId":"accounts","m_strSecuAccount":")" + c.secu +
                                                      R"(","m_strCenterType":")" + c.centre + R"("})")
            << c.text;
    }

    // A "#" after the "@" cannot be split: the queue and the trade thread see nothing of it.
    utils::ScopedLogCapture log(se::engineLogger());
    const auto before = access.passorders();
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(place, C, 23, 1101, 'A@C#S', 'D', 5, 10.5, 100)"),
              "IndexError");
    EXPECT_EQ(access.passorders(), before);
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(place, C, 23, 1101, 'A@C#S', 'D', 5, 10.5, 100, 2)"),
              "IndexError");
    drainLoop(g_tradeLoop);
    EXPECT_TRUE(log.matching("set args success").empty());
    EXPECT_TRUE(m_commander->orderCalls().empty());
    EXPECT_TRUE(reports().empty());
}

TEST_F(PASSORDER_TEST, ImmediateSendsGoOutOnTheTradeThread) {
    se::Strategon& strategy = loaded("r1");
    se::ContextInfo& context = strategy.getContextInfo();
    utils::ScopedLogCapture log(se::engineLogger());

    // quickTrade 1 off the last bar: a line and nothing else.
    context.last_bar = 0;
    context.current_bar.set(3);
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', '600000.SH', 5, 10.5, 100, 1)"), 0);
    drainLoop(g_tradeLoop);
    const auto notLast = log.matching("passorder cp, func:se::Strategon::setQuickPassorderArguments, line:");
    ASSERT_EQ(notLast.size(), 1u);
    EXPECT_NE(notLast[0].text.find(", not lastbar, barpos:3, total:10"), std::string::npos) << notLast[0].text;
    EXPECT_TRUE(m_commander->orderCalls().empty());

    // quickTrade 2 sends on any bar; identical calls are two orders.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', '600000.SH', 5, 10.5, 100, 2)"), 0);
    drainLoop(g_tradeLoop);
    const std::vector<se::PaperOrderCall> calls = m_commander->orderCalls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.operation, "passOrder");
        EXPECT_EQ(call.kind, "passorder");
        EXPECT_EQ(call.accountID, "A");
        EXPECT_EQ(call.thread, "python_trade_thread");
        EXPECT_EQ(call.extraId, 0);
    }
    EXPECT_EQ(log.matching("Send Trading Record, passorder quick, requestId = r1").size(), 2u);
    EXPECT_EQ(log.matching("[setQuickPassorderArguments] set args success orderKey=23_1101__600000.SH_5_100.000000__2_42,"
                           "barpos=3,requestId=r1")
                  .size(),
              2u);
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0][0], sent[1][0]) << "each call builds its own record";
    EXPECT_EQ(sent[0][0]->sentFlag, 1);
    EXPECT_EQ(se::StrategonTestAccess(strategy).tradingRecords().size(), 2u);
}

TEST_F(PASSORDER_TEST, WithSendingDisabledAnImmediateOrderIsReportedUnsent) {
    se::Strategon& strategy = loaded("disabled");
    strategy.disableTradeFunc();
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', '600000.SH', 5, 10.5, 100, 2)"), 0);
    drainLoop(g_tradeLoop);
    EXPECT_TRUE(m_commander->orderCalls().empty());
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0]->sentFlag, 0);
    EXPECT_EQ(sent[0][0]->orderCode, "600000.SH");
}

TEST_F(PASSORDER_TEST, AStopBeforeTheTradeThreadSendsDropsTheImmediateOrder) {
    se::Strategon& strategy = loaded("r2");
    utils::ScopedLogCapture log(se::engineLogger());
    LoopHold hold(g_tradeLoop);
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', '600000.SH', 5, 10.5, 100, 2)"), 0);
    strategy.unsubscribe();
    hold.release();
    drainLoop(g_tradeLoop);
    EXPECT_EQ(log.matching("Strategon::doPassorderQuick skip, formula has been unrequested, requestID:r2").size(), 1u);
    EXPECT_TRUE(m_commander->orderCalls().empty());
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(se::StrategonTestAccess(strategy).tradingRecords().empty());
}

TEST_F(PASSORDER_TEST, TheReadinessWarningFollowsTheHandOver) {
    se::Strategon& strategy = loaded("ready");
    strategy.getContextInfo().previous_bar = -1;  // no bar has run yet
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', 'C', 5, 10.5, 100)"), 0);
    // The line's Chinese text reaches the capture in the test process's locale: match its ASCII parts.
    const auto warnings = log.matching("qucikTrade=0");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, utils::LOG_WARN);
    EXPECT_NE(warnings[0].text.find("passorder"), std::string::npos);
    EXPECT_NE(warnings[0].text.find("! reqid=ready"), std::string::npos);
    EXPECT_EQ(se::StrategonTestAccess(strategy).passorders().size(), 1u);
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', 'C', 5, 10.5, 100, 2)"), 0);
    EXPECT_TRUE(log.matching("qucikTrade=2").empty()) << "quickTrade 2 does not warn";

    // A context object without its native context raises before anything is handed over.
    execInScript(strategy, "class Bare: pass\nbare = Bare()\nbare.request_id = 'ready'\nbare.barpos = 0\n"
                           "bare.time_tick_size = 0\n");
    se::StrategonTestAccess(strategy).passorders().clear();
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(passorder, 23, 1101, '', 'C', 5, 10.5, 100, bare)"),
              "AttributeError");
    EXPECT_TRUE(se::StrategonTestAccess(strategy).passorders().empty());
}

TEST_F(PASSORDER_TEST, ModuleFunctionsFindTheirStrategyOnTheCallStack) {
    se::Strategon& outer = loaded("outerA");
    se::Strategon& inner = loaded("innerB", "G");
    const auto foundRequestId = [] {
        const py::object context = se::findPyContext();
        return context.is_none() ? std::string("none") : context.attr("request_id").cast<std::string>();
    };
    defineInScript(outer, "found", foundRequestId);
    defineInScript(outer, "which_commander", [this] { return commanderName(se::getTradeCommander()); });
    onWork([&] { scriptScope(outer)["B"] = se::StrategonTestAccess(inner).pyContext().get(); });
    execInScript(outer, R"(
seen = []
def helper():
    seen.append(which_commander())
    seen.append(found())
def inner(other):
    return found()
def handlebar(C):
    helper()
    seen.append(inner(B))
)");
    // handlebar is called by the engine, without a Python frame below it.
    onWork([&] {
        py::dict scope = scriptScope(outer);
        const py::object handlebar = scope["handlebar"];
        handlebar(se::StrategonTestAccess(outer).pyContext().get());
        EXPECT_EQ(scope["seen"].cast<std::vector<std::string>>(),
                  (std::vector<std::string>{"paper", "outerA", "innerB"}));
    });

    // No context anywhere on the stack: the commander's lookup raises AttributeError.
    onWork([&] {
        py::dict bare;
        bare["which_commander"] = scriptScope(outer)["which_commander"];
        py::exec(kRaisedHelperSource, bare);
        EXPECT_EQ(py::eval("raised(which_commander)", bare).cast<std::string>(), "AttributeError");
    });
}

TEST_F(PASSORDER_TEST, ABackTestTakesEveryOrderWhateverTheScriptSaysOfDoBackTest) {
    se::Strategon& strategy = loaded("backtest");
    onWork([&] { strategy.setBackTest(m_backTest); });
    defineInScript(strategy, "which_commander", [this] { return commanderName(se::getTradeCommander()); });
    execInScript(strategy, "C.do_back_test = False");
    EXPECT_FALSE(strategy.getContextInfo().do_back_test);
    EXPECT_EQ(evalInScript<std::string>(strategy, "which_commander()"), "back test");
    for (const char* quickTrade : {"0", "2"})
        EXPECT_EQ(evalInScript<int>(strategy, std::string("place(C, 23, 1101, '', '600000.SH', 5, 10.5, 100, ") +
                                                  quickTrade + ")"),
                  0);
    drainLoop(g_tradeLoop);
    EXPECT_EQ(m_backTest->sent, (std::vector<SentOrder>{{"passorder", "A", "600000.SH", "", 0, "{}", ""},
                                                        {"passorder", "A", "600000.SH", "", 0, "{}", ""}}));
    EXPECT_TRUE(m_commander->orderCalls().empty());
    EXPECT_TRUE(se::StrategonTestAccess(strategy).passorders().empty());
    EXPECT_TRUE(reports().empty());
}

TEST_F(PASSORDER_TEST, ACommanderThatThrowsDoesNotMakeTheNextBarResend) {
    se::Strategon& strategy = loaded("throws");
    se::StrategonTestAccess access(strategy);
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 2331, '', '600000.SH', 5, 10.5, 100)"), 0);
    m_commander->setOrderCallListener([](const se::PaperOrderCall&) { throw std::runtime_error("counter down"); });
    EXPECT_LT(onWork<int>([&] { return access.runBar(kBars - 1); }), 0);
    EXPECT_TRUE(access.passorders().empty());
    m_commander->setOrderCallListener({});
    strategy.getContextInfo().arrived_data_type = 1;
    EXPECT_EQ(onWork<int>([&] { return access.runBar(kBars - 1); }), 1);
    EXPECT_EQ(m_commander->orderCalls().size(), 1u) << "the order went to the commander once";
}

TEST_F(PASSORDER_TEST, TickTimeTagsComeFromTheSubscriberThenTheCache) {
    se::Strategon& strategy = loaded("ticks");
    se::StrategonTestAccess access(strategy);
    auto quotes = std::make_shared<RecordingQuoteSub>();
    strategy.setQuoteSubscriber(quotes);
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(evalInScript<int64_t>(strategy, "C.get_tick_timetag()"), -1);
    EXPECT_EQ(log.matching("[se::ContextInfo::getTickTimetag] get tick timetag error,SH,600000").size(), 1u);

    // With no tick anywhere, condition orders carry -1.
    access.passorders()["k"] = std::make_shared<se::PassorderArguments>();
    strategy.getContextInfo().arrived_data_type = 0;
    access.keepLastBarPassorders();
    access.doConditionOrder();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0][0]->currentTime, -1);
    EXPECT_EQ(log.matching("get tick timetag error").size(), 2u);
    ASSERT_EQ(m_commander->orderCalls().size(), 1u);
    EXPECT_EQ(m_commander->orderCalls()[0].extraParam, "") << "condition orders carry no extra fields";

    quotes->storeLatestQuote("SH", "600000", std::make_shared<quoter::QuoterAllData>(1700000001234));
    EXPECT_EQ(evalInScript<int64_t>(strategy, "C.get_tick_timetag()"), 1700000001234);
}

}  // namespace
