// passorder from a script: the order key and record, the bar queue, the immediate sends on the
// trade thread, the back-test route, how module functions find their strategy and commander, and
// the tick time of condition orders.
#include "PaperTradeCommander.h"
#include "TempFolder.h"
#include "bson/BSONObjIterator.h"
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "hostrecord.h"
#include "motorlib/FormulaEnv.h"
#include "python/pyfunctab.h"
#include "python/pypassorder.h"
#include "python/pysmartalgopassorder.h"
#include "python/strategon.h"
#include "recordingcommander.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/DateTime.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>  // the list of strings the script collects

#include <algorithm>
#include <clocale>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace py = pybind11;

// Drives the order functions from a generated script in a running engine and checks each stage an
// order passes. An order call from the script either queues a record under a text key until the
// bar ends, posts an immediate send to the trade loop, or goes to the back test's commander. The
// fixture installs a paper commander as the global one, collects the trading-record reports and
// keeps the strategies alive. Script calls run on the work loop, so a test drains the trade loop
// before it reads what was sent, or claims that nothing was.
#define PASSORDER_TEST KD_ENGINE_SUITE(Passorder)

namespace {

using Records = se::Strategon::TradingRecords;

// The positions in the expected log lines follow from this: the strategy stands on bar 9 of 10,
// hence "barpos:9, totalbar:10".
constexpr int kBars = 10;
constexpr int64_t kFirstBarTime = 1700000000000;

// The script's place(C, ...) calls passorder from line 42 with its arguments and the context;
// algo(C, ...) and smart(C, ...) call algo_passorder and smart_algo_passorder likewise, and
// call_closed(C) and call_unclosed(C) the compact lists of account A, type CREDIT; init(C) runs
// each text of init_calls as an expression and keeps its value in init_results; swap(C, ...)
// calls swap_income from the script's last line, kSwapLine.
const char* const kSwapFunction = "def swap(C, *args):\n    return swap_income(*(args + (C,)))\n";

std::string placingScriptWithoutSwap() {
    std::string script;
    for (int line = 1; line <= 40; ++line) script += "#\n";
    script += "def place(C, *args):\n";
    script += "    return passorder(*(args + (C,)))\n";
    script += "def algo(C, *args):\n";
    script += "    return algo_passorder(*(args + (C,)))\n";
    script += "def smart(C, *args):\n";
    script += "    return smart_algo_passorder(*(args + (C,)))\n";
    script += "def call_closed(C):\n";
    script += "    return get_closed_compacts('A', 'CREDIT')\n";
    script += "def call_unclosed(C):\n";
    script += "    return get_unclosed_compacts('A', 'CREDIT')\n";
    // Both lists start empty, so init does nothing on an ordinary load. A test that wants calls
    // made from init fills init_calls and then runs init again.
    script += "init_calls, init_results = [], []\n";
    script += "def init(C):\n";
    script += "    for call in init_calls: init_results.append(eval(call))\n";
    script += kRaisedHelperSource;
    return script;
}

std::string placingScript() { return placingScriptWithoutSwap() + kSwapFunction; }

// The swap function ends the script and its last line ends in a newline, so the number of newlines
// is the number of that line. Counting keeps the expected keys right when the helper source in the
// middle changes length.
const std::string kSwapLine = std::to_string([] {
    const std::string script = placingScript();
    return std::count(script.begin(), script.end(), '\n');
}());

// Fixture whose strategies all share one global commander. GoogleTest builds a new object for each
// test, so the commanders, reports and strategies start empty every time while the engine itself
// goes on running.
class PASSORDER_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(startEngineOnce(), 0);
        // The programs log in UTF-8 (utils::initLogging); without it, every Chinese character of a
        // line would reach the capture as '?' under the C locale a test process starts in.
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }

    // The commander is global state that the trading functions look up at the time of the call.
    // Tests that reset it see the case of no commander; this line puts a new one in place for the
    // next test.
    void SetUp() override { se::FormulaEnv::s_tradeCommander = m_commander; }

    void TearDown() override {
        // Sends still waiting on the trade loop need the commander and report into this fixture,
        // so they have to finish before the commander is taken away and the members are destroyed.
        drainLoop(g_tradeLoop);
        se::FormulaEnv::s_tradeCommander.reset();
        // Strategies are stopped on the work loop, the thread that runs their scripts; the drain
        // after it lets whatever the stop has posted there finish as well.
        for (const auto& strategy : m_strategies) onWork([&] { strategy->stop(); });
        drainLoop(g_workLoop);
    }

    // A strategy of the request id that loaded the placing script as "<formula>.py", on the last
    // of ten bars of realtime data, after a first bar, with the context account A.
    se::Strategon& loaded(const std::string& requestId, const std::string& formula = "F") {
        se::RPCFormulaParam param = testRunParam(requestId);
        // Without this permission an order would be reported with sentFlag 0 and would not reach
        // the commander; the tests of that case take it away again with disableTradeFunc.
        param.m_bTradeFuncEnabled = true;
        std::shared_ptr<se::Strategon> strategy = createTestStrategy(param);
        const std::string path = m_scripts.write(formula + ".py", placingScript());
        // The file name without ".py" becomes the formula name, which shows up as the last part of
        // a record's strategy name, such as "_&&&__&&&_F".
        EXPECT_EQ(onWork<int>([&] { return strategy->loadFile(path, "key"); }), 0);
        se::ContextInfo& context = strategy->getContextInfo();
        for (int i = 0; i < kBars; ++i) context.bar_timetags.push_back(kFirstBarTime + i);
        context.time_tick_size.set(kBars);
        context.current_bar.set(kBars - 1);
        // Says that a bar has already run. Tests set it to -1 for a strategy before its first bar,
        // which brings the readiness warning.
        context.previous_bar = kBars - 1;
        // With this flag, and the realtime data type below, quickTrade 0 is queued. With last_bar
        // 0 the order is skipped, although the call still returns 0.
        context.last_bar = 1;
        context.arrived_data_type = 1;
        context.account_id = "A";
        // Reports may come from the trade thread while the test reads them, hence the lock. The
        // slot holds a bare this, which is why TearDown drains the loops before the fixture goes.
        se::StrategonTestAccess(*strategy).tradingRecordSignal().connect(
            [this](const std::string&, const Records& records) {
                std::lock_guard<std::mutex> lock(m_reportsLock);
                m_reports.push_back(records);
            });
        // This list owns the strategy, so the returned reference stays valid until the fixture is
        // destroyed, even though the local pointer ends here.
        m_strategies.push_back(strategy);
        return *strategy;
    }

    // Returns a copy taken under the lock, so a test can index into it freely while later reports
    // still arrive.
    std::vector<Records> reports() {
        std::lock_guard<std::mutex> lock(m_reportsLock);
        return m_reports;
    }

    // Sets a Python function of the script's namespace that answers from the engine.
    template <class F>
    void defineInScript(se::Strategon& strategy, const char* name, F function) {
        // Python objects have to be created under the interpreter lock, so the function is built
        // and stored on the work loop and not on the test's thread.
        onWork([&] { scriptScope(strategy)[name] = py::cpp_function(function); });
    }

    // Which commander se::getTradeCommander gives, by name.
    std::string commanderName(const std::shared_ptr<se::TradeCommander>& commander) const {
        // Compares pointers, so "paper" and "back test" mean exactly the objects of this fixture.
        // The script receives a name because a string is easy to collect and compare there.
        if (!commander) return "none";
        if (commander == m_commander) return "paper";
        if (commander == m_backTest) return "back test";
        return "other";
    }

    TempFolder m_scripts;
    HostRecord m_host;  // what attached strategies tell the host
    std::shared_ptr<se::PaperTradeCommander> m_commander = std::make_shared<se::PaperTradeCommander>();
    std::shared_ptr<RecordingCommander> m_backTest = std::make_shared<RecordingCommander>();
    // Members are destroyed in reverse order: the strategies go before the commanders and the host
    // record, but after the reports and their lock. No report may therefore come once TearDown is
    // over.
    std::vector<std::shared_ptr<se::Strategon>> m_strategies;
    std::mutex m_reportsLock;
    std::vector<Records> m_reports;
};

// The key is formatted into a buffer of 255 bytes: a long name is cut, the price and user order id
// are never part of it.
TEST(KD_ENGINE_SUITE(PassorderKey), IsCutAt254Characters) {
    // The parts are operation, order type, account, code, price type, volume with six decimals,
    // strategy name, quickTrade and script line, joined by underscores.
    EXPECT_EQ(se::passorderKey(23, 1101, "A", "C", 5, 100, "N", 0, 42), "23_1101_A_C_5_100.000000_N_0_42");
    // The fixed start "23_1101_A_C_5_100.000000_" takes 25 characters, so 229 of the 300 n's fit.
    // The quickTrade and line at the end are lost, and with such a name two calls from different
    // lines share one key.
    const std::string key = se::passorderKey(23, 1101, "A", "C", 5, 100, std::string(300, 'n'), 0, 42);
    EXPECT_EQ(key.size(), 254u);
    EXPECT_EQ(key.substr(0, 26), "23_1101_A_C_5_100.000000_n");
    // Name, user order id and formula are joined by "_&&&_". Empty parts keep their separators, so
    // the formula is still the third part.
    EXPECT_EQ(se::recordStrategyName("", "", "F"), "_&&&__&&&_F");
}

TEST_F(PASSORDER_TEST, ShortFormQueuesUnderItsKeyForTheContextAccount) {
    se::Strategon& strategy = loaded("form5");
    se::StrategonTestAccess access(strategy);
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', 'C', 5, 10.5, 100)"), 0);
    ASSERT_EQ(access.passorders().size(), 1u);
    // The key keeps the account as the script wrote it (empty); the record gets the context's.
    const auto queued = access.passorders().find("23_1101__C_5_100.000000__0_42");
    // The message may read begin() because the size was asserted just before. Printing the actual
    // key shows at once whether the account, the name or the line number differs.
    ASSERT_NE(queued, access.passorders().end()) << access.passorders().begin()->first;
    const se::PassorderArguments& record = *queued->second;
    EXPECT_EQ(record.accountID, "A");
    EXPECT_EQ(record.strategyName, "_&&&__&&&_F");
    EXPECT_EQ(record.formulaName, "F");
    EXPECT_EQ(record.modelPrice, 10.5);
    EXPECT_EQ(record.extraId, 0);
    // The request id and the two split-off account parts travel as JSON next to the record; they
    // are present even when they are empty.
    EXPECT_EQ(record.extraParam.jsonString(),
              R"({"m_reqId":"form5","m_strSecuAccount":"","m_strCenterType":""})");

    // The full form: name and user order id reach the record's strategy name, the key holds the name only.
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 24, 1101, 'B', 'C', 5, 10.5, 100, 'N', 0, 'U')"), 0);
    const auto full = access.passorders().find("24_1101_B_C_5_100.000000_N_0_42");
    ASSERT_NE(full, access.passorders().end());
    // Only the record tells user order ids apart. Two calls that differ in nothing but 'U' have
    // the same key, and the later one takes the place of the earlier.
    EXPECT_EQ(full->second->strategyName, "N_&&&_U_&&&_F");
    EXPECT_EQ(full->second->accountID, "B");
}

TEST_F(PASSORDER_TEST, WrongArgumentTypesAndUnknownStrategies) {
    se::Strategon& strategy = loaded("types");
    utils::ScopedLogCapture log(se::engineLogger());
    // No form takes a float where an integer stands; nothing is logged.
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(place, C, 23, 1101, '', 'C', 5.0, 10.5, 100)"), "TypeError");
    // Here the 1.0 stands where quickTrade is expected; in the call before it was the price type
    // 5.0.
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(place, C, 23, 1101, '', 'C', 5, 10.5, 100, 1.0)"),
              "TypeError");
    // The binding refuses the arguments before the function body runs, so not even the start line
    // is written and the queue stays empty.
    EXPECT_TRUE(log.matching("python passorder start").empty());
    EXPECT_TRUE(se::StrategonTestAccess(strategy).passorders().empty());

    // The object has the attributes passorder reads for its start line, so the call gets as far as
    // looking up the strategy, where the unknown id 'rX' ends it with -1.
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
    // The script gets 0 here as well: a skipped order is not an error for it, and only the log
    // line tells that nothing was queued.
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', 'C', 5, 10.5, 100)"), 0);
    EXPECT_EQ(log.matching("passorder cp, skip, quickTrade: 0, barpos:3, total:10, arrivedDataType:1, isLastBar:false")
                  .size(),
              1u);
    EXPECT_TRUE(access.passorders().empty());

    context.last_bar = 1;
    // Both rounds build the key "23_1101__C_5_100.000000__0_42". The second call replaces the
    // first record, so 11.0 is the price that remains.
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
    // "#" starts the securities account and "@" the centre type. Either may be missing and the
    // account before them may be empty: "A@C" gives A, nothing and C. An empty account in the text
    // is replaced by the context's only in the last step, which is why these cases compare with
    // the plain text.
    const std::vector<Case> cases = {
        {"A#S@C", "A", "S", "C"}, {"A@C", "A", "", "C"}, {"A#S", "A", "S", ""}, {"#S", "", "S", ""}, {"Z", "Z", "", ""}};
    for (const auto& c : cases) {
        // The cases have different keys, so without this the queue would grow and begin() could
        // return the record of an earlier case.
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
    // A copy of the map with its record pointers. Comparing against it later also notices a record
    // that was replaced under the same key, which a check of the size would miss.
    const auto before = access.passorders();
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(place, C, 23, 1101, 'A@C#S', 'D', 5, 10.5, 100)"),
              "IndexError");
    EXPECT_EQ(access.passorders(), before);
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(place, C, 23, 1101, 'A@C#S', 'D', 5, 10.5, 100, 2)"),
              "IndexError");
    // An immediate order would be sent later on the trade loop; without the drain the checks for
    // nothing sent could pass just because it had not run yet.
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
    // The text goes on with a source line number of the engine. The test therefore matches the
    // part before it and looks for the part after it separately.
    const auto notLast = log.matching("passorder cp, func:se::Strategon::setQuickPassorderArguments, line:");
    ASSERT_EQ(notLast.size(), 1u);
    EXPECT_NE(notLast[0].text.find(", not lastbar, barpos:3, total:10"), std::string::npos) << notLast[0].text;
    EXPECT_TRUE(m_commander->orderCalls().empty());

    // quickTrade 2 sends on any bar; identical calls are two orders.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', '600000.SH', 5, 10.5, 100, 2)"), 0);
    // The script call only posts the send and returns 0, so the commander's list is complete only
    // after the trade loop has run.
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
    // Both sends carry the same key and yet count twice: immediate orders do not go through the
    // keyed queue, so the key serves only the log line here.
    EXPECT_EQ(log.matching("[setQuickPassorderArguments] set args success orderKey=23_1101__600000.SH_5_100.000000__2_42,"
                           "barpos=3,requestId=r1")
                  .size(),
              2u);
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 2u);
    // This compares record pointers. The content of the two is alike, but a shared record would
    // let a change for one order show up in the other.
    EXPECT_NE(sent[0][0], sent[1][0]) << "each call builds its own record";
    EXPECT_EQ(sent[0][0]->sentFlag, 1);
    EXPECT_EQ(se::StrategonTestAccess(strategy).tradingRecords().size(), 2u);
}

TEST_F(PASSORDER_TEST, WithSendingDisabledAnImmediateOrderIsReportedUnsent) {
    se::Strategon& strategy = loaded("disabled");
    // Takes away the permission after loading. The order still travels to the trade thread and is
    // reported, with sentFlag 0, so a host learns of orders that were not sent; the script sees 0
    // either way.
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
    // Keeps the posted send waiting, so that the unsubscribe below is certain to come between the
    // script's call and the send.
    LoopHold hold(g_tradeLoop);
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', '600000.SH', 5, 10.5, 100, 2)"), 0);
    strategy.unsubscribe();
    // The loop has to run again before it can be drained. The waiting send now finds the strategy
    // unsubscribed, writes the skip line and neither sends nor records anything.
    hold.release();
    drainLoop(g_tradeLoop);
    EXPECT_EQ(log.matching("Strategon::doPassorderQuick skip, formula has been unrequested, requestID:r2").size(), 1u);
    EXPECT_TRUE(m_commander->orderCalls().empty());
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(se::StrategonTestAccess(strategy).tradingRecords().empty());
}

TEST_F(PASSORDER_TEST, TheReadinessWarningFollowsTheHandOver) {
    se::Strategon& strategy = loaded("ready");
    // With no earlier bar the engine takes the market data as not ready yet. The order itself goes
    // the normal way, since the loaded context still stands on the last bar.
    strategy.getContextInfo().previous_bar = -1;  // no bar has run yet
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', 'C', 5, 10.5, 100)"), 0);
    // The line's Chinese text reaches the capture in the test process's locale: match its ASCII parts.
    const auto warnings = log.matching("qucikTrade=0");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, utils::LOG_WARN);
    EXPECT_NE(warnings[0].text.find("passorder"), std::string::npos);
    EXPECT_NE(warnings[0].text.find("! reqid=ready"), std::string::npos);
    // The warning does not hold the order back: it is in the queue just as it would be without the
    // warning.
    EXPECT_EQ(se::StrategonTestAccess(strategy).passorders().size(), 1u);
    EXPECT_EQ(evalInScript<int>(strategy, "place(C, 23, 1101, '', 'C', 5, 10.5, 100, 2)"), 0);
    EXPECT_TRUE(log.matching("qucikTrade=2").empty()) << "quickTrade 2 does not warn";

    // A context object without its native context raises before anything is handed over.
    execInScript(strategy, "class Bare: pass\nbare = Bare()\nbare.request_id = 'ready'\nbare.barpos = 0\n"
                           "bare.time_tick_size = 0\n");
    // Empties the queue of the order placed above, so that the emptiness check at the end speaks
    // for the bare object's call alone.
    se::StrategonTestAccess(strategy).passorders().clear();
    // The id 'ready' is known, so the strategy is found this time; the call fails at the missing
    // native context, and the script sees that as AttributeError.
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(passorder, 23, 1101, '', 'C', 5, 10.5, 100, bare)"),
              "AttributeError");
    EXPECT_TRUE(se::StrategonTestAccess(strategy).passorders().empty());
}

TEST_F(PASSORDER_TEST, ModuleFunctionsFindTheirStrategyOnTheCallStack) {
    se::Strategon& outer = loaded("outerA");
    // The second strategy uses the formula name G, so its script is written to a file of its own
    // and does not overwrite F.py.
    se::Strategon& inner = loaded("innerB", "G");
    const auto foundRequestId = [] {
        const py::object context = se::findPyContext();
        return context.is_none() ? std::string("none") : context.attr("request_id").cast<std::string>();
    };
    defineInScript(outer, "found", foundRequestId);
    defineInScript(outer, "which_commander", [this] { return commanderName(se::getTradeCommander()); });
    // Puts the inner strategy's context into the outer script as the global B. Being a global does
    // not make it the caller's context; it counts only once it is passed to a function as an
    // argument.
    onWork([&] { scriptScope(outer)["B"] = se::StrategonTestAccess(inner).pyContext().get(); });
    // helper has no context of its own, so the lookup goes up the stack to handlebar and finds C,
    // giving "paper" and "outerA". inner receives B as its argument, and as the nearest frame it
    // wins over handlebar, giving "innerB".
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
        // A namespace with the function but without any context. The raised helper is defined
        // inside it, so none of the frames on the stack has one to offer.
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
    // The script can write this flag, as the next check shows. The commander lookup and passorder
    // go by the back test that was set on the strategy and not by the flag.
    execInScript(strategy, "C.do_back_test = False");
    EXPECT_FALSE(strategy.getContextInfo().do_back_test);
    EXPECT_EQ(evalInScript<std::string>(strategy, "which_commander()"), "back test");
    // One queued and one immediate form: in a back test both go straight to its commander, and
    // neither the bar queue nor the live commander nor the reports see them.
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
    // The paper commander has already recorded the call when this listener throws, so the final
    // count of one stands for the failed attempt.
    m_commander->setOrderCallListener([](const se::PaperOrderCall&) { throw std::runtime_error("counter down"); });
    EXPECT_LT(onWork<int>([&] { return access.runBar(kBars - 1); }), 0);
    // The queue has to be empty although the send failed. An order left in it would go out again
    // on the next bar, perhaps after it had already reached the market.
    EXPECT_TRUE(access.passorders().empty());
    m_commander->setOrderCallListener({});
    // Marks the data as realtime again before the second run. Without it, a bar that sends nothing
    // would prove little about a resend.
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
    // Neither the subscriber nor the cache has a tick yet, so the answer is -1 and an error line
    // that names market and code.
    EXPECT_EQ(evalInScript<int64_t>(strategy, "C.get_tick_timetag()"), -1);
    EXPECT_EQ(log.matching("[se::ContextInfo::getTickTimetag] get tick timetag error,SH,600000").size(), 1u);

    // With no tick anywhere, condition orders carry -1.
    access.passorders()["k"] = std::make_shared<se::PassorderArguments>();
    strategy.getContextInfo().arrived_data_type = 0;
    // Condition orders come from the set kept here from the last bar, so the queued record has to
    // be kept first; doConditionOrder then sends from that set.
    access.keepLastBarPassorders();
    access.doConditionOrder();
    // Read without a drain: doConditionOrder reports before it returns.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0][0]->currentTime, -1);
    // The capture began before the script's own lookup, so this counts both failures, the script's
    // and that of the condition order.
    EXPECT_EQ(log.matching("get tick timetag error").size(), 2u);
    ASSERT_EQ(m_commander->orderCalls().size(), 1u);
    EXPECT_EQ(m_commander->orderCalls()[0].extraParam, "") << "condition orders carry no extra fields";

    quotes->storeLatestQuote("SH", "600000", std::make_shared<quoter::QuoterAllData>(1700000001234));
    EXPECT_EQ(evalInScript<int64_t>(strategy, "C.get_tick_timetag()"), 1700000001234);
}

// The parameter text of algo_passorder's dictionary, handed to the host with extra id -1; an
// unconvertible value refuses the order with the two error texts.
TEST_F(PASSORDER_TEST, AlgoPassorderSendsTheParameterTextOfItsDictionary) {
    se::Strategon& strategy = loaded("algo");
    m_host.attach(strategy);
    struct Case {
        const char* dict;
        const char* text;  // nullptr: refused
    };
    // Names match in any letter case and come out in the order of the dictionary, each as
    // "name:value,". Two spellings of one name give two entries, unknown names are left out, True
    // becomes 1 and 10 becomes 10.000000. A float or a string for an integer, a number beyond 32
    // bits such as 2 ** 40, or a key that is not a string refuses the whole order, even after a
    // good entry.
    const std::vector<Case> cases = {
        {"{'PriceType': 5, 'SingleNumMin': 100, 'volumerate': 0.1}",
         "m_ePriceType:5,m_nSingleNumMin:100,m_dVolumeRate:0.100000,"},
        {"{'pricetype': 5, 'PRICETYPE': 3}", "m_ePriceType:5,m_ePriceType:3,"},
        {"{'usetrigger': True, 'triggerprice': 10}", "m_bUseTrigger:1,m_dTriggerPrice:10.000000,"},
        {"{'unknown': 1, 'volumetype': 2}", "m_eVolumeType:2,"},
        {"{}", ""},
        {"{'pricetype': 5.0}", nullptr},
        {"{'pricetype': '5'}", nullptr},
        {"{'pricetype': 2 ** 40}", nullptr},
        {"{'volumerate': 'x'}", nullptr},
        {"{'volumetype': 2, 1: 2}", nullptr},
    };
    size_t sent = 0, refused = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(evalInScript<int>(strategy, std::string("algo(C, 23, 1101, '', '600000.SH', 5, 10.5, 100, 'N', 2, "
                                                          "'U', ") +
                                                  c.dict + ")"),
                  c.text ? 0 : -1)
            << c.dict;
        drainLoop(g_tradeLoop);
        const std::vector<se::PaperOrderCall> calls = m_commander->orderCalls();
        // A refused order must leave the count where it was. The counter is compared instead of an
        // empty list because the commander keeps the calls of all the earlier cases.
        if (!c.text) {
            EXPECT_EQ(calls.size(), sent) << c.dict << ": nothing sent";
            ++refused;
            continue;
        }
        ASSERT_EQ(calls.size(), ++sent) << c.dict;
        EXPECT_EQ(calls.back().extraText, c.text) << c.dict;
        EXPECT_EQ(calls.back().kind, "algo_passorder");
        EXPECT_EQ(calls.back().extraId, -1);
        EXPECT_EQ(calls.back().strategyName, "N_&&&_U_&&&_F");
    }
    // The host record is read on the work loop, so the read cannot overlap with the refusals that
    // wrote to it there.
    const auto messages = onWork<std::vector<std::pair<int, std::string>>>([&] { return m_host.messages(); });
    const auto output = onWork<std::vector<std::pair<int, std::string>>>([&] { return m_host.output(); });
    EXPECT_EQ(std::count(messages.begin(), messages.end(), std::make_pair(23, std::string(
                                                                                 "algo_passorder param input error"))),
              static_cast<long>(refused));
    // Each refusal is told twice: to the client under code 23 and to the strategy's output at
    // level 2, where the text gets a prefix. Five cases are refused, so five of each are expected.
    EXPECT_EQ(std::count(output.begin(), output.end(),
                         std::make_pair(2, std::string("algo passorder error:algo_passorder param input error"))),
              static_cast<long>(refused));
}

// The forms without a dictionary send an empty text; quickTrade 0 queues for the bar, where the
// first call's text stays with its key.
TEST_F(PASSORDER_TEST, AlgoPassorderFormsQueueOrSendLikePassorder) {
    se::Strategon& strategy = loaded("algoforms");
    se::StrategonTestAccess access(strategy);
    EXPECT_EQ(evalInScript<int>(strategy, "algo(C, 23, 1101, '', '600000.SH', 5, 10.5, 100, 'N', 0, 'U', "
                                          "{'pricetype': 5})"),
              0);
    EXPECT_EQ(evalInScript<int>(strategy, "algo(C, 23, 1101, '', '600000.SH', 5, 11.0, 100, 'N', 0, 'U', "
                                          "{'pricetype': 3})"),
              0);
    ASSERT_EQ(access.algoPassorders().size(), 1u) << "one key";
    // The queued entry is a pair of text and record. The second call replaces the record, so its
    // price 11.0 counts, but the text stays that of the first call, "m_ePriceType:5," and not the
    // 3.
    EXPECT_EQ(access.algoPassorders().begin()->second.first, "m_ePriceType:5,");
    EXPECT_EQ(access.algoPassorders().begin()->second.second->modelPrice, 11.0);
    for (const char* form : {"algo(C, 23, 1101, '', '600000.SH', 5, 10.5, 100, 'N', 2)",
                             "algo(C, 23, 1101, '', '600000.SH', 5, 10.5, 100, 2)"})
        EXPECT_EQ(evalInScript<int>(strategy, form), 0) << form;
    drainLoop(g_tradeLoop);
    const std::vector<se::PaperOrderCall> calls = m_commander->orderCalls();
    // Only the two immediate forms have gone out; the queued order waits for its bar.
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) EXPECT_EQ(call.extraText, "");
    execInScript(strategy, "class Other: pass\nother = Other()\nother.request_id = 'rX'\nother.barpos = 0\n"
                           "other.time_tick_size = 0\n");
    EXPECT_EQ(evalInScript<int>(strategy, "algo_passorder(23, 1101, '', 'C', 5, 10.5, 100, 'N', 0, '', {}, other)"),
              -1);
}

// Each element of the document as "<name> <type> <value>", space-separated.
std::string describeDocument(const bson::BSONObj& document) {
    // Turns a document into one line, so that a test compares names, types, values and order in a
    // single step. A number stored as int32 instead of int64 shows up as a difference, which a
    // comparison of the values alone would hide.
    std::ostringstream text;
    for (bson::BSONObjIterator it(document); it.more();) {
        const bson::BSONElement e = it.next();
        text << (text.tellp() > 0 ? " " : "") << e.fieldName() << " ";
        switch (e.type()) {
        case bson::NumberDouble: text << "double " << e.Double(); break;
        case bson::NumberInt: text << "int32 " << e.Int(); break;
        case bson::NumberLong: text << "int64 " << e.Long(); break;
        case bson::String: text << "string " << e.String(); break;
        // An element of a type not listed still prints its type number, so it makes the comparison
        // fail and does not vanish from the text.
        default: text << "type " << static_cast<int>(e.type());
        }
    }
    return text.str();
}

// Smart-algorithm orders: the parameter document of each form, and the refusals that come before
// anything is queued, in a back test too.
TEST_F(PASSORDER_TEST, SmartAlgoPassorderBuildsItsParameterDocument) {
    se::Strategon& strategy = loaded("smart");
    se::StrategonTestAccess access(strategy);
    const std::string today = utils::getFormatedCurrentDate();
    // The clock texts are joined to today's date and turned into seconds; both forms below must
    // end up with this window, although the first passes no times at all.
    const int64_t open = utils::timeToSeconds(today + " 09:30:00"), close = utils::timeToSeconds(today + " 15:30:00");
    const std::string window = " m_nValidTimeStart int64 " + std::to_string(open) + " m_nValidTimeEnd int64 " +
                               std::to_string(close);
    struct Case {
        const char* call;
        std::string document;
        int64_t strategyId;
    };
    // In the short form the 5 becomes a rate of 0.05 and 10000 the smallest amount per order; the
    // other fields are defaults. In the dictionary form names match in any case and the stored
    // type follows the Python value. Both percentage names lead to m_dMaxPercentage, so that field
    // appears twice, and StrategyId goes into the record and not into the document.
    const std::vector<Case> cases = {
        {"smart(C, 23, 1101, '', '600000.SH', 11, 10.5, 100, 'N', 0, 'U', 'VWAP', 5, 10000)",
         "m_dLimitOverRate double 0.05 m_dMinAmountPerOrder int32 10000 m_nTargetPriceLevel int32 0 "
         "m_nStopTradeForOwnHiLow int32 1" + window,
         0},
        {"smart(C, 23, 1101, '', '600000.SH', 12, 10.5, 100, 'N', 0, 'U', 'VWAP', '09:30:00', '15:30:00', "
         "{'UpLimit': 10, 'Side': 'b', 'maxpercentagedeal': 0.2, 'maxpercentagepartin': 0.3, 'StrategyId': 77})",
         "m_dUpLimit int32 10 Side string b m_dMaxPercentage double 0.2 m_dMaxPercentage double 0.3" + window, 77},
    };
    for (const auto& c : cases) {
        // Leaves room for exactly one entry per case, since the record is read through begin().
        access.smartAlgoPassorders().clear();
        EXPECT_EQ(evalInScript<int>(strategy, c.call), 0) << c.call;
        ASSERT_EQ(access.smartAlgoPassorders().size(), 1u) << c.call;
        const se::CSmartAlgoParam& record = *access.smartAlgoPassorders().begin()->second.first;
        EXPECT_EQ(describeDocument(record.m_param), c.document) << c.call;
        EXPECT_EQ(record.m_nStrategyId, c.strategyId) << c.call;
        EXPECT_EQ(record.m_strAlgoName, "VWAP");
        // The start of the window is held twice, in the document and as a field of the record, and
        // the two have to agree.
        EXPECT_EQ(record.m_nValidTimeStart, open);
    }
    // An immediate send reaches the host's smart-algorithm channel with the record.
    EXPECT_EQ(evalInScript<int>(strategy, "smart(C, 23, 1101, '', '600000.SH', 11, 10.5, 100, 'N', 2, 'U', 'TWAP', 5, "
                                          "10000)"),
              0);
    drainLoop(g_tradeLoop);
    // The orders of the cases above used quickTrade 0 and are still queued or cleared, so the
    // immediate one is the only call.
    ASSERT_EQ(m_commander->orderCalls().size(), 1u);
    EXPECT_EQ(m_commander->orderCalls()[0].operation, "smartAlgoPassOrder");
    EXPECT_EQ(m_commander->orderCalls()[0].kind, "SMARTALGOPYPASSORDER");
    EXPECT_EQ(m_commander->orderCalls()[0].algoName, "TWAP");
}

TEST_F(PASSORDER_TEST, SmartAlgoPassorderRefusesBadPriceTypesWindowsAndValues) {
    se::Strategon& strategy = loaded("smartrefused");
    m_host.attach(strategy);
    se::StrategonTestAccess access(strategy);
    struct Case {
        const char* arguments;
        const char* text;
    };
    // The second row has both a bad price type and a reversed window and gets the price type's
    // text, so that check comes first. A window must end after it starts: equal times are refused
    // too. '9:30:00' lacks its leading zero and '24:00:00' is past the last hour. None has no
    // usable type for its field.
    const std::vector<Case> cases = {
        {"5, 10.5, 100, 'N', 0, 'U', 'VWAP', '09:30:00', '15:30:00', {}",
         "智能算法的报价类型(5)无效，仅支持市价或限价"},
        {"5, 10.5, 100, 'N', 0, 'U', 'VWAP', '14:00:00', '09:30:00', {}",
         "智能算法的报价类型(5)无效，仅支持市价或限价"},
        {"11, 10.5, 100, 'N', 0, 'U', 'VWAP', '14:00:00', '09:30:00', {}", "智能算法的时间范围无效"},
        {"11, 10.5, 100, 'N', 0, 'U', 'VWAP', '09:30:00', '09:30:00', {}", "智能算法的时间范围无效"},
        {"11, 10.5, 100, 'N', 0, 'U', 'VWAP', '9:30:00', '15:30:00', {}", "智能算法的时间范围无效"},
        {"11, 10.5, 100, 'N', 0, 'U', 'VWAP', '09:30:00', '24:00:00', {}", "智能算法的时间范围无效"},
        {"11, 10.5, 100, 'N', 0, 'U', 'VWAP', '09:30:00', '15:30:00', {'afteraction': None}",
         "smart_algo_passorder algoParam input error"},
    };
    for (const bool backTest : {false, true}) {
        // The back test stays set after this pass, and the final part of the test relies on that.
        if (backTest) onWork([&] { strategy.setBackTest(m_backTest); });
        for (const auto& c : cases) {
            // Each case compares the complete lists, so whatever the case before has left must go
            // first.
            onWork([&] { m_host.clearMessages(); m_host.clearOutput(); });
            EXPECT_EQ(evalInScript<int>(strategy, std::string("smart(C, 23, 1101, '', '600000.SH', ") + c.arguments +
                                                      ")"),
                      -1)
                << c.arguments;
            const auto messages = onWork<std::vector<std::pair<int, std::string>>>([&] { return m_host.messages(); });
            const auto output = onWork<std::vector<std::pair<int, std::string>>>([&] { return m_host.output(); });
            EXPECT_EQ(messages, (std::vector<std::pair<int, std::string>>{{23, c.text}})) << c.arguments;
            EXPECT_EQ(output, (std::vector<std::pair<int, std::string>>{
                                  {2, std::string("smart_algo_passorder error:") + c.text}}))
                << c.arguments;
        }
    }
    EXPECT_TRUE(access.smartAlgoPassorders().empty());
    EXPECT_TRUE(access.backtestPassorders().empty());
    // Cast errors of accepted kinds reach the script as the binding layer's (a RuntimeError).
    for (const char* value : {"{'strategyid': 7.5}", "{'uplimit': 2 ** 40}"})
        EXPECT_EQ(evalInScript<std::string>(strategy, std::string("raised(smart, C, 23, 1101, '', 'C', 11, 10.5, 100, "
                                                                  "'N', 0, 'U', 'VWAP', '09:30:00', '15:30:00', ") +
                                                          value + ")"),
                  "RuntimeError")
            << value;
    // A back test queues the order under the two-part name, without the parameter record.
    EXPECT_EQ(evalInScript<int>(strategy, "smart(C, 23, 1101, '', '600000.SH', 11, 10.5, 100, 'N', 0, 'U', 'VWAP', "
                                          "'09:30:00', '15:30:00', {})"),
              0);
    // One entry only, so none of the refused or raising calls above has left an order behind. The
    // name has two parts, without the formula that a live record carries as its third.
    ASSERT_EQ(access.backtestPassorders().size(), 1u);
    EXPECT_EQ(access.backtestPassorders().begin()->second->strategyName, "N_&&&_U");
}

TEST(KD_ENGINE_SUITE(SmartAlgoClock), ClockTextsOfTheWindow) {
    // All of these are eight characters long with two-character numbers at positions 0, 3 and 6. A
    // leading space or plus sign counts as part of the number, and the characters between the
    // numbers are not looked at, so "09x30y00" passes.
    for (const char* valid : {"09:30:00", "00:00:00", "23:59:59", " 9:30:00", "+9:30:00", "09x30y00"})
        EXPECT_TRUE(se::isSmartAlgoClockText(valid)) << valid;
    // The first has seven characters and "09:30:000" has nine; the others have an hour, minute or
    // second out of range. The -1 shows that a sign is read but a negative hour is refused.
    for (const char* invalid : {"9:30:00", "24:00:00", "09:60:00", "09:30:60", "-1:30:00", "09:30:000", ""})
        EXPECT_FALSE(se::isSmartAlgoClockText(invalid)) << invalid;
}

// A combination request becomes a record of its own kind, reported as order sends are; the legs
// reach the commander in the dict's order.
TEST_F(PASSORDER_TEST, OptionCombinationsAreSentAndReported) {
    se::Strategon& strategy = loaded("combine");
    m_host.attach(strategy);
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_TRUE(evalInScript<bool>(strategy, "make_option_combination(3, {'10001.SHO': 2, '10002.SHO': -1}, 5, "
                                             "'A#S', 'S', 'x', C)"));
    EXPECT_EQ(log.matching("[PYTHON MAKE OPTION COMBINATION] type=3, code = 10001.SHO_2,10002.SHO_-1, vol = 5")
                  .size(),
              1u);
    EXPECT_TRUE(evalInScript<bool>(strategy, "release_option_combination('c1', 'A', 'S', 'x', C)"));
    EXPECT_TRUE(evalInScript<bool>(strategy, "release_option_combination('c2', 'A', 3, 'S', 'x', C)"));
    // Read without draining the trade loop, unlike with passorder: a combination request has
    // reached the commander by the time the script gets its answer, which is how it can return
    // True or False.
    const std::vector<se::PaperOrderCall> calls = m_commander->orderCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].operation, "makeOptionCombination");
    // Each leg is written as "code_count," with its comma, the last one included, and a negative
    // count keeps its sign.
    EXPECT_EQ(calls[0].orderCode, "10001.SHO_2,10002.SHO_-1,");
    EXPECT_EQ(calls[0].accountID, "A#S") << "the account text goes whole";
    EXPECT_EQ(calls[0].prType, 3);
    EXPECT_EQ(calls[0].volume, 5.0);
    EXPECT_EQ(calls[1].operation, "releaseOptionCombination");
    EXPECT_EQ(calls[1].kind, "STOCK_OPTION");
    EXPECT_EQ(calls[1].orderCode, "c1");
    // The short release form has no type argument; the commander is then given the largest 32-bit
    // integer, while the longer form passes its 3 on.
    EXPECT_EQ(calls[1].prType, 2147483647);
    EXPECT_EQ(calls[2].prType, 3);
    struct Expected {
        int opType, prType;
        double volume;
        const char* code;
    };
    // A record differs from the commander's call: the code of a make drops the market suffix and
    // joins the legs with a slash. A release has the combination's id as its code, price type 5
    // and volume 1, whatever type the script named.
    const std::vector<Expected> expected = {{1091, 3, 5.0, "10001/10002"}, {1092, 5, 1.0, "c1"}, {1092, 5, 1.0, "c2"}};
    const auto sent = reports();
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(sent[i].size(), 1u);
        const se::PassorderArguments& record = *sent[i][0];
        EXPECT_EQ(record.opType, expected[i].opType) << i;
        EXPECT_EQ(record.orderType, expected[i].opType) << i;
        EXPECT_EQ(record.prType, expected[i].prType) << i;
        EXPECT_EQ(record.modelPrice, 0.0) << i;
        EXPECT_EQ(record.modelVolume, expected[i].volume) << i;
        EXPECT_EQ(record.orderCode, expected[i].code) << i;
        EXPECT_EQ(record.sentFlag, 1) << i;
        EXPECT_EQ(record.formulaName, "F") << i;
    }
    EXPECT_EQ(se::StrategonTestAccess(strategy).tradingRecords().size(), 3u);

    // One to four legs only: the size is reported, nothing sent.
    EXPECT_TRUE(evalInScript<bool>(strategy, "make_option_combination(3, {'1.SHO': 1, '2.SHO': 1, '3.SHO': 1, "
                                             "'4.SHO': 1}, 1, 'A', 'S', 'x', C)"));
    for (const char* legs : {"{}", "{'1.SHO': 1, '2.SHO': 1, '3.SHO': 1, '4.SHO': 1, '5.SHO': 1}"})
        EXPECT_FALSE(evalInScript<bool>(strategy, std::string("make_option_combination(3, ") + legs +
                                                      ", 1, 'A', 'S', 'x', C)"))
            << legs;
    // Three calls from before plus the one with four legs; the empty and the five-leg requests
    // added nothing.
    EXPECT_EQ(m_commander->orderCalls().size(), 4u);
    const auto messages = onWork<std::vector<std::pair<int, std::string>>>([&] { return m_host.messages(); });
    const auto output = onWork<std::vector<std::pair<int, std::string>>>([&] { return m_host.output(); });
    const std::string sizeText = "make_option_combination failed, optionList size invalid";
    EXPECT_EQ(std::count(messages.begin(), messages.end(), std::make_pair(23, sizeText)), 2);
    EXPECT_EQ(std::count(output.begin(), output.end(),
                         std::make_pair(2, "make option combination error:" + sizeText)),
              2);
}

// Nothing sent is False for both requests: a back test, a strategy that may not trade, no
// commander. The strategy members still report their record, unsent.
TEST_F(PASSORDER_TEST, OptionCombinationsThatAreNotSentAnswerFalse) {
    se::Strategon& strategy = loaded("notcombined");
    // One leg is an allowed number, so the False below cannot come from the size check.
    const char* const make = "make_option_combination(3, {'10001.SHO': 2}, 5, 'A', 'S', 'x', C)";
    const char* const release = "release_option_combination('c1', 'A', 'S', 'x', C)";
    // For the combination functions the flag that the script sets is enough to stop the request,
    // which is different from passorder, where only the back test set on the strategy counts.
    execInScript(strategy, "C.do_back_test = True");
    EXPECT_FALSE(evalInScript<bool>(strategy, make));
    EXPECT_FALSE(evalInScript<bool>(strategy, release));
    execInScript(strategy, "C.do_back_test = False");
    strategy.disableTradeFunc();
    EXPECT_FALSE(evalInScript<bool>(strategy, make));
    EXPECT_FALSE(evalInScript<bool>(strategy, release));
    EXPECT_TRUE(m_commander->orderCalls().empty());
    // The functions called by the script turn back before they build a record. The direct call of
    // the member below goes further and does report one, with sentFlag 0.
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(onWork<int>([&] { return strategy.makeOptionCombination(3, {{"10001.SHO", 2}}, 5, "A", "S", "x"); }),
              0);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0][0]->sentFlag, 0);
    EXPECT_TRUE(m_commander->orderCalls().empty());

    // Gives the permission back, so that the missing commander is the only reason left for the
    // False answers that follow.
    strategy.enableTradeFunc();
    se::FormulaEnv::s_tradeCommander.reset();
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_FALSE(evalInScript<bool>(strategy, make));
    EXPECT_FALSE(evalInScript<bool>(strategy, release));
    // The release line is written before the commander is looked up. It is counted once because
    // the capture started after the earlier releases.
    EXPECT_EQ(log.matching("[PYTHON releaseOptionCombination] comId=c1").size(), 1u);
    EXPECT_EQ(onWork<bool>([&] { return strategy.releaseOptionCombination("A", "STOCK_OPTION", "c1", 1, "S", "x"); }),
              false);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[1][0]->sentFlag, 1) << "sending was allowed; there was no commander to send to";
    // The compact functions also cope with a missing commander: the script gets an empty list and
    // no exception.
    EXPECT_EQ(evalInScript<size_t>(strategy, "len(call_closed(C))"), 0u);
}

TEST_F(PASSORDER_TEST, CompactsComeFromTheCommanderAsRecordCopies) {
    se::Strategon& strategy = loaded("compacts");
    se::CStkClosedCompacts closed;
    closed.m_strCompactId = "k1";
    se::CStkUnclosedCompacts open1, open2;
    open1.m_strCompactId = "u1";
    open2.m_strCompactId = "u2";
    // Stored under the type "credit" while the script asks for 'CREDIT': letter case must make no
    // difference on the way to the commander.
    m_commander->setCompacts("A", "credit", {closed}, {open1, open2});
    EXPECT_EQ(evalInScript<std::vector<std::string>>(
                  strategy, "[type(c).__name__ + ' ' + c.m_strCompactId for c in call_closed(C)]"),
              (std::vector<std::string>{"CStkClosedCompacts k1"}));
    // The type name is checked along with the id, so a list that mixed up closed and unclosed
    // records would fail. The order of the two open ones is kept.
    EXPECT_EQ(evalInScript<std::vector<std::string>>(
                  strategy, "[type(c).__name__ + ' ' + c.m_strCompactId for c in call_unclosed(C)]"),
              (std::vector<std::string>{"CStkUnclosedCompacts u1", "CStkUnclosedCompacts u2"}));
}

// swap_income hands its order on as passorder does, with the swap strategy id travelling along
// and the key kept whole.
TEST_F(PASSORDER_TEST, SwapIncomeQueuesOrSendsWithItsSwapStrategyId) {
    se::Strategon& strategy = loaded("swap");
    se::StrategonTestAccess access(strategy);
    utils::ScopedLogCapture log(se::engineLogger());
    const char* const call = "swap(C, 1, 2, '', '600000.SH', 5, 10.5, 200.0, 's', %s, 'u', 7)";
    const auto withQuickTrade = [call](const char* quickTrade) {
        // The template with a one-digit quickTrade is about half this size, so nothing is cut.
        char text[128];
        std::snprintf(text, sizeof text, call, quickTrade);
        return std::string(text);
    };
    EXPECT_EQ(evalInScript<int>(strategy, withQuickTrade("0")), 0);
    EXPECT_EQ(log.matching(">>> [PYTHON INCOMESWAP] [pyDoOrder] python passorder start, opType:1, orderType:2, "
                           "accountID:, orderCode:600000.SH, prType:5, modelPrice:10.5, modelVolume:200, "
                           "strategyName1:s, quickTrade:0, userOrderId1:u, swapStrategyId:7, requestID:swap")
                  .size(),
              1u);
    // The key is built like passorder's but ends in the line of the swap call, which is the
    // script's last line and therefore computed.
    const auto queued = access.passorders().find("1_2__600000.SH_5_200.000000_s_0_" + kSwapLine);
    ASSERT_NE(queued, access.passorders().end()) << access.passorders().begin()->first;
    EXPECT_EQ(queued->second->accountID, "A");
    EXPECT_EQ(queued->second->strategyName, "s_&&&_u_&&&_F");
    // The last argument of the call, the 7, becomes the record's extra id. An ordinary passorder
    // has 0 there and an algo order -1.
    EXPECT_EQ(queued->second->extraId, 7);
    EXPECT_EQ(queued->second->modelPrice, 10.5);

    // Off the last bar quickTrade 2 still sends at once (the flag is false), 1 does not.
    se::ContextInfo& context = strategy.getContextInfo();
    context.last_bar = 0;
    context.current_bar.set(3);
    EXPECT_EQ(evalInScript<int>(strategy, withQuickTrade("1")), 0);
    EXPECT_EQ(evalInScript<int>(strategy, withQuickTrade("2")), 0);
    drainLoop(g_tradeLoop);
    const std::vector<se::PaperOrderCall> calls = m_commander->orderCalls();
    // Of the two calls off the last bar only quickTrade 2 gets through; the one with 1 returns 0
    // and sends nothing.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "passOrder");
    EXPECT_EQ(calls[0].accountID, "A");
    EXPECT_EQ(calls[0].extraId, 7);
    EXPECT_EQ(log.matching("orderKey=1_2__600000.SH_5_200.000000_s_2_" + kSwapLine).size(), 1u);
    EXPECT_EQ(access.passorders().size(), 1u) << "immediate sends are not queued";

    // A strategy name of 250 characters keeps every character of the key.
    context.last_bar = 1;
    // The part before the name is 28 characters long, so the key passes 278, well over the 254 at
    // which passorder's key is cut. A shared 255-byte buffer would fail this check.
    const std::string name(250, 'n');
    EXPECT_EQ(evalInScript<int>(strategy, "swap(C, 1, 2, '', '600000.SH', 5, 10.5, 200.0, '" + name + "', 0, 'u', 7)"),
              0);
    EXPECT_EQ(access.passorders().count("1_2__600000.SH_5_200.000000_" + name + "_0_" + kSwapLine), 1u);
}

TEST_F(PASSORDER_TEST, SwapIncomeInABackTestAndForUnknownStrategies) {
    se::Strategon& strategy = loaded("swapbt");
    onWork([&] { strategy.setBackTest(m_backTest); });
    EXPECT_EQ(evalInScript<int>(strategy, "swap(C, 1, 2, '', '600000.SH', 5, 10.5, 200.0, 's', 0, 'u', 7)"), 0);
    drainLoop(g_tradeLoop);
    EXPECT_EQ(m_backTest->sent, (std::vector<SentOrder>{{"passorder", "A", "600000.SH", "", 0, "{}", ""}}))
        << "the back test gets no swap strategy id";
    // As with passorder, quickTrade 0 does not queue in a back test: the order has gone straight
    // to the back test's commander.
    EXPECT_TRUE(se::StrategonTestAccess(strategy).passorders().empty());
    EXPECT_TRUE(m_commander->orderCalls().empty());

    utils::ScopedLogCapture log(se::engineLogger());
    // This object has only a request id. That is enough, since swap_income does not read the bar
    // position or the number of bars, and its start line does not show them.
    execInScript(strategy, "class Other: pass\nother = Other()\nother.request_id = 'rX'\n");
    EXPECT_EQ(evalInScript<int>(strategy, "swap_income(1, 2, '', 'C', 5, 10.5, 200.0, 's', 0, 'u', 7, other)"), -1);
    EXPECT_EQ(log.matching("passorder cp, formula instance not found, rX").size(), 1u);
    // The start line is written before the strategy is looked up, so a call for an unknown
    // strategy leaves both lines.
    EXPECT_EQ(log.matching("[PYTHON INCOMESWAP]").size(), 1u);
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(swap_income, 1, 2, '', 'C', 5, 10.5, 200.0, 's', 0, 'u', "
                                                  "7, None)"),
              "AttributeError");
    EXPECT_EQ(evalInScript<std::string>(strategy, "raised(swap, C, 1, 2, '', 'C', 5, 10.5, 200.0, 's', 0, 'u', 7.5)"),
              "TypeError");
}

// The diagnostics of the trading functions, one call per row, on one of four strategies: "diag"
// on its last bar, "r1" that has run no bar yet and makes the call from its init, "diagbt" of a
// back test that has run no bar yet (also from its init), and "diagoff" that may no longer trade.
// A row gives the lines of the call in the order written (a whole text, or the beginning of a
// text whose end is an exception's), whether the first is the call's very first line, fragments
// that none of its lines holds, and what the client and the strategy output receive.
TEST_F(PASSORDER_TEST, TradingFunctionsWriteTheirDiagnosticLines) {
    // The values serve as indexes into the strategies array below, so the order of the two has to
    // stay the same.
    enum class Run { Live, FreshInit, BackTestInit, NotTrading };
    using Sent = std::vector<std::pair<int, std::string>>;  // code or level, text
    struct Line {
        std::string text;
        int level;
        bool whole = true;  // false: the line begins with the text
    };
    struct Case {
        Run run;
        std::string call;
        const char* result;       // repr
        // The search goes forward from line to line, so extra lines in between are allowed but a
        // changed order is not.
        std::vector<Line> lines;  // in the order written, others between them
        bool firstOfAll;          // lines[0] is the call's first line
        std::vector<std::string> absent;
        Sent messages = {};  // to the client
        Sent output = {};    // to the strategy output
        // Takes the global commander away for this one row; the loop puts it back after every row.
        bool withoutCommander = false;
    };
    se::Strategon& live = loaded("diag");
    se::Strategon& fresh = loaded("r1");
    se::Strategon& backTest = loaded("diagbt");
    se::Strategon& notTrading = loaded("diagoff");
    // Before the first bar, quickTrade 1 brings the readiness warning. The back-test strategy gets
    // the same state to show that no warning comes there.
    fresh.getContextInfo().previous_bar = -1;
    backTest.getContextInfo().previous_bar = -1;
    onWork([&] { backTest.setBackTest(m_backTest); });
    notTrading.disableTradeFunc();
    se::Strategon* const strategies[] = {&live, &fresh, &backTest, &notTrading};  // by Run
    for (se::Strategon* strategy : strategies) m_host.attach(*strategy);
    execInScript(live, "class Other: pass\nother = Other()\nother.request_id = 'rX'\nother.barpos = 0\n"
                       "other.time_tick_size = 0\n"
                       "def answered(data, status, error): pass\n");
    // The host's general files answer every request with status -3 and the error text "gone".
    struct GeneralFiles {
        GeneralFiles() {
            se::FormulaEnv::s_requestGeneralFileFunc = [](const std::string&,
                                                          const se::FormulaEnv::GeneralFileReply& reply) {
                // Answers inside the request itself, so both the request line and the failure line
                // are written before the script's call returns.
                reply(nullptr, -3, boost::make_shared<std::string>("gone"));
            };
        }
        // The function is global, so it has to be cleared however the test ends; as a destructor
        // this also runs when an assertion leaves the test early.
        ~GeneralFiles() { se::FormulaEnv::s_requestGeneralFileFunc.clear(); }
    } generalFiles;

    // The engine's own spelling "qucikTrade" is part of the text and has to be matched letter for
    // letter.
    const std::string notReady = "[WARN] 行情未初始化完成，passorder无法以qucikTrade=1模式委托下单! reqid=r1";
    const std::string badPriceType = "智能算法的报价类型(5)无效，仅支持市价或限价";
    const std::string passorderStart = ">>> [PYTHON PASSORDER] [pyDoOrder] python passorder start, ";
    const std::string passorderValues = "opType:23, orderType:1101, accountID:, orderCode:C, prType:5, modelPrice:10.5, "
                                        "modelVolume:100, strategyName1:n, quickTrade:";
    const std::string algoStart = ">>> [PYTHON PASSORDER] [pyDoOrder] algoPassorder start, opType:23, orderType:1101, "
                                  "accountID:, orderCode:C, prType:5, modelPrice:10.5, modelVolume:100, ";
    const std::string smartStart = ">>> [PYTHON PASSORDER] [pyDoOrder] smartAlgoPypassorder start, opType:23, "
                                   "orderType:1101, accountID:, orderCode:C, prType:";
    // Broken off before the price type, because one row sends 5 and is refused while another sends
    // 11 and is accepted. Both write the same start line around that number.
    const std::string smartValues = ", modelPrice:10.5, modelVolume:100, strategyName1:N, quickTrade:0, "
                                    "userOrderId1:U, algoType:VWAP, start:09:30:00, end:15:30:00, requestID:diag, "
                                    "barpos:9, totalbar:10";
    const int info = utils::LOG_INFO;
    // Positions such as "barpos:9, totalbar:10" come from loaded(), and "barpos:0, totalbar:0"
    // from the object other. In "userParam1:m_ePriceType:5,," the first comma ends the parameter
    // text and the second separates the fields. Rows on one strategy share its state, so an order
    // queued by one row is still there for the next.
    const std::vector<Case> cases = {
        {Run::Live, "place(C, 23, 1101, '', 'C', 5, 10.5, 100, 'n', 0, 'u')", "0",
         {{passorderStart + passorderValues + "0, userOrderId1:u, requestID:diag, barpos:9, totalbar:10", info}},
         true, {"[WARN]"}},
        // From init, before the first bar: the warning follows the hand-over.
        {Run::FreshInit, "place(C, 23, 1101, '', 'C', 5, 10.5, 100, 'n', 1, 'u')", "0",
         {{passorderStart + passorderValues + "1, userOrderId1:u, requestID:r1, barpos:9, totalbar:10", info},
          {"[setQuickPassorderArguments] set args success orderKey=23_1101__C_5_100.000000_n_1_42,barpos=9,"
           "requestId=r1",
           info},
          {notReady, utils::LOG_WARN}},
         true, {}},
        {Run::FreshInit, "place(C, 23, 1101, '', 'C', 5, 10.5, 100, 'n', 2, 'u')", "0",
         {{passorderStart + passorderValues + "2, userOrderId1:u, requestID:r1, barpos:9, totalbar:10", info}},
         true, {"[WARN]"}},
        {Run::BackTestInit, "place(C, 23, 1101, '', 'C', 5, 10.5, 100, 'n', 1, 'u')", "0",
         {{passorderStart + passorderValues + "1, userOrderId1:u, requestID:diagbt, barpos:9, totalbar:10", info}},
         true, {"[WARN]"}},
        {Run::Live, "algo(C, 23, 1101, '', 'C', 5, 10.5, 100, 'N', 0, 'U', {'pricetype': 5})", "0",
         {{algoStart + "strategyName1:N, quickTrade:0, userOrderId1:U, userParam1:m_ePriceType:5,, requestID:diag, "
                       "barpos:9, totalbar:10",
           info}},
         true, {}},
        {Run::Live, "algo_passorder(23, 1101, '', 'C', 5, 10.5, 100, other)", "-1",
         {{algoStart + "strategyName1:, quickTrade:0, userOrderId1:, userParam1:, requestID:rX, barpos:0, totalbar:0",
           info},
          {"algo_passorder cp, formula instance not found, rX", info}},
         true, {}},
        // The dictionary form looks for the strategy before it reads the dictionary.
        {Run::Live, "algo_passorder(23, 1101, '', 'C', 5, 10.5, 100, 'N', 0, '', {'pricetype': 5.0}, other)", "-1",
         {{"algo_passorder cp, formula instance not found, rX", info}}, true, {"algoPassorder start"}},
        // The refused price type reaches the client and the output only.
        {Run::Live, "smart(C, 23, 1101, '', 'C', 5, 10.5, 100, 'N', 0, 'U', 'VWAP', '09:30:00', '15:30:00', {})", "-1",
         {{smartStart + "5" + smartValues, info}}, true, {"智能算法", "bsonParam"}, {{23, badPriceType}},
         {{2, "smart_algo_passorder error:" + badPriceType}}},
        {Run::Live, "smart(C, 23, 1101, '', 'C', 11, 10.5, 100, 'N', 0, 'U', 'VWAP', '09:30:00', '15:30:00', {})", "0",
         {{smartStart + "11" + smartValues, info}, {"smart_algo_passorder bsonParam: {", info, false}}, true, {}},
        {Run::Live, "cancel('7', 'A', 'STOCK', C)", "False",
         {{"[PYTHON CANCELORDER] cp, orderId:7, accID:A, accType:STOCK, reqID:diag", info}}, true, {}},
        {Run::Live, "pause_task('99', 'A', 'STOCK', C)", "False",
         {{"pypausetask, taskId: 99, accountId: A, accountType: STOCK, diag", info},
          {"changetaskstatus operateType: 5, formula not found taskId: 99, diag", info}},
         true, {}},
        {Run::Live, "resume_task('99', 'A', 'STOCK', C)", "False",
         {{"changetaskstatus operateType: 6, formula not found taskId: 99, diag", info}}, false, {}},
        {Run::Live, "cancel_task('1', 'A', 'STOCK', other)", "False",
         {{"changetaskstatus operateType: 3, formula instance not found, rX", info}}, false, {}},
        {Run::NotTrading, "pause_task('1', 'A', 'STOCK', C)", "False",
         {{"pypausetask, taskId: 1, accountId: A, accountType: STOCK, diagoff", info},
          {"changetaskstatus operateType: 5, formula not trade, diagoff", info}},
         true, {}},
        {Run::Live, "make_option_combination(1, {'A1': 2, 'B1': 3}, 1.0, 'A', '', '', C)", "True",
         {{"[PYTHON MAKE OPTION COMBINATION] type=1, code = A1_2,B1_3, vol = 1", info}}, false, {}},
        {Run::Live, "release_option_combination('c1', 'A', 'S', 'x', C)", "False",
         {{"[PYTHON releaseOptionCombination] comId=c1", info}}, false, {}, {}, {}, true},
        {Run::Live, "request_general_file_c('notice.txt', answered)", "None",
         {{"requestGeneralFile req:notice.txt", utils::LOG_DEBUG},
          {"requestGeneralFile failed, status:-3, error:gone", info}},
         true, {}},
        {Run::Live, "swap(C, 1, 2, 'A', 'C', 5, 10.5, 200.0, 's', 0, 'u', 7)", "0",
         {{">>> [PYTHON INCOMESWAP] [pyDoOrder] python passorder start, opType:1, orderType:2, accountID:A, "
           "orderCode:C, prType:5, modelPrice:10.5, modelVolume:200, strategyName1:s, quickTrade:0, userOrderId1:u, "
           "swapStrategyId:7, requestID:diag",
           info}},
         true, {}},
        {Run::Live, "get_product_net_value(0, object())", "-1.0",
         {{"[get_product_net_value]error: ", utils::LOG_ERROR, false}}, true, {}},
        {Run::Live, "get_result_records('BUYS', 0, object())", "[]",
         {{"[get_result_records]error: ", utils::LOG_ERROR, false}}, true, {}},
        {Run::Live, "build_ed_market_data('c', 'S1', [1], ['high'])", "False",
         {{"[buildMarketData]build marketdata error!stockCode:S1", utils::LOG_ERROR}}, true, {}},
    };
    for (const Case& c : cases) {
        se::Strategon& strategy = *strategies[static_cast<size_t>(c.run)];
        onWork([&] { m_host.clearMessages(); m_host.clearOutput(); });
        // Done before the call and undone at the end of the pass, so a row without a commander
        // does not affect the rows after it.
        if (c.withoutCommander) se::FormulaEnv::s_tradeCommander.reset();
        // Created inside the loop, so each row counts only its own lines; the lines of the
        // clearing calls above are not part of it.
        utils::ScopedLogCapture log(se::engineLogger());
        std::string result;
        // These rows have to make their call from within the script's init. The lists are replaced
        // each time, so init evaluates exactly this row's call and keeps one result.
        if (c.run == Run::FreshInit || c.run == Run::BackTestInit) {
            result = onWork<std::string>([&] {
                py::dict scope = scriptScope(strategy);
                py::list calls;
                calls.append(c.call);
                scope["init_calls"] = calls;
                scope["init_results"] = py::list();
                EXPECT_EQ(strategy.init(), 0) << c.call;
                return py::repr(py::object(scope["init_results"])).cast<std::string>();
            });
            // The results come back as a list with one element, so a row that expects 0 is
            // compared with "[0]".
            EXPECT_EQ(result, std::string("[") + c.result + "]") << c.call;
        } else {
            result = evalInScript<std::string>(strategy, "repr(" + c.call + ")");
            EXPECT_EQ(result, c.result) << c.call;
        }
        // Immediate sends and the work they post back write lines after the script call has
        // returned. Both loops are emptied before the lines are read, so none is missed and none
        // falls into the next row.
        drainLoop(g_tradeLoop);
        drainLoop(g_workLoop);
        const std::vector<utils::CapturedLine> lines = log.lines();
        auto from = lines.begin();
        for (const Line& wanted : c.lines) {
            const auto matches = [&](const utils::CapturedLine& line) {
                // Searching backwards from position 0 can only match at the very start, so this
                // asks whether the line begins with the wanted text.
                return wanted.whole ? line.text == wanted.text : line.text.rfind(wanted.text, 0) == 0;
            };
            const auto found = std::find_if(from, lines.end(), matches);
            if (found == lines.end()) {
                ADD_FAILURE() << c.call << ": no line " << wanted.text << " after the earlier ones";
                // Without a match there is no position to go on from, so the remaining lines of
                // this row are not looked for.
                break;
            }
            EXPECT_EQ(found->level, wanted.level) << c.call << ": " << wanted.text;
            // Counts over all the lines of the row and not just those after the previous match, so
            // a line written twice fails even if the order is right.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(), matches), 1) << c.call << ": " << wanted.text;
            if (&wanted == &c.lines.front() && c.firstOfAll) {
                // Compares positions and not texts: nothing at all may have been logged before the
                // call's own first line.
                EXPECT_EQ(found, lines.begin()) << c.call << ": first " << lines.front().text;
            }
            // The next wanted line must come strictly after this one, which is what makes the
            // row's list an ordered one.
            from = found + 1;
        }
        for (const std::string& fragment : c.absent)
            for (const utils::CapturedLine& line : lines)
                EXPECT_EQ(line.text.find(fragment), std::string::npos) << c.call << ": " << line.text;
        // Both lists are compared whole, so a row that names no messages or output also checks
        // that the client and the strategy output received nothing.
        EXPECT_EQ(onWork<Sent>([&] { return m_host.messages(); }), c.messages) << c.call;
        EXPECT_EQ(onWork<Sent>([&] { return m_host.output(); }), c.output) << c.call;
        se::FormulaEnv::s_tradeCommander = m_commander;
    }
}

}  // namespace
