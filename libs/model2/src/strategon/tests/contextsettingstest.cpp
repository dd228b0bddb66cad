// The context as the script sees it: its attributes, its settings methods, the universe checked
// against the quote subscriber's instruments, the frame walk that finds the script's context and
// the notices stamped with the current bar.
#include "enginelog.h"
#include "enginetest.h"
#include "loadedstrategies.h"
#include "motorlib/BackTest.h"
#include "python/barmessage.h"
#include "python/pyfunctab.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/LogCapture.h"
#include "utils/Log.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

#define SETTINGS_TEST KD_ENGINE_SUITE(ContextSettings)

namespace {

using Lines = LoadedStrategies::Lines;

constexpr int kBarMessage = 23;
const std::string kInvalidCodes = "[系统][WARNING][set_universe]无效股票代码:";

// found_context (bound by the fixture) is findPyContext, called from frames that hold contexts in
// different places.
const std::string kScript = kRaisedHelperSource + std::string(R"(
def set_universe_in_callback(C, codes):
    C.set_universe(codes)
def found_through_caller(C):
    return helper()
def helper():
    return found_context()
def found_innermost(C, other):
    def inner(D):
        return found_context()
    return inner(other)
)");

class SETTINGS_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    void SetUp() override { m_quotes->knowInstrument("SH", "600000"); }

    // A strategy that loaded kScript, with the test's subscriber as its own.
    std::shared_ptr<se::Strategon> loaded(const std::string& requestId) {
        std::shared_ptr<se::Strategon> strategy = m_strategies.load(testRunParam(requestId), kScript, m_quotes);
        onWork([&] { scriptScope(*strategy)["found_context"] = py::cpp_function([] { return se::findPyContext(); }); });
        return strategy;
    }
    // Runs the task with the strategy's native context on "python_work_thread".
    template <class T = void, class Task>
    T withContext(se::Strategon& strategy, Task task) {
        return onWork<T>([&] { return task(strategy.getContextInfo()); });
    }
    Lines messages() { return m_strategies.messages(); }
    Lines output() { return m_strategies.output(); }

    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    LoadedStrategies m_strategies;
};

TEST_F(SETTINGS_TEST, FreshContextReadsItsStartValues) {
    auto strategy = loaded("fresh");
    const std::pair<const char*, const char*> cases[] = {
        {"C.capital", "-1.0"},       {"C.start", "'-1'"},        {"C.end", "'-1'"},       {"C.current_bar", "0"},
        {"C.barpos", "0"},           {"C.time_tick_size", "0"},  {"C.benchmark", "''"},   {"C.refresh_rate", "0"},
        {"C.do_back_test", "False"}, {"C.data_info_level", "0"}, {"C.request_id", "'fresh'"}, {"C.market", "'SH'"},
        {"C.stockcode", "'600000'"}, {"C.fund_name", "'600000'"}, {"C.period", "'1d'"},
        {"C.dividend_type", "'none'"}, {"C.arrived_data_type", "0"}, {"C.get_universe()", "[]"}};
    for (const auto& c : cases) EXPECT_EQ(evalInScript<std::string>(*strategy, std::string("repr(") + c.first + ")"), c.second) << c.first;
}

// The run's identity and position are the engine's: the script cannot write them, on the native
// context or through its context object.
TEST_F(SETTINGS_TEST, EngineWrittenAttributesAreReadOnly) {
    auto strategy = loaded("readonly");
    for (const char* name : {"current_bar", "barpos", "time_tick_size", "request_id", "market", "stockcode", "period",
                             "dividend_type", "fund_name", "link_fund_name", "arrived_data_type"}) {
        for (const char* object : {"C.context", "C"}) {
            const std::string call = std::string("raised(setattr, ") + object + ", '" + name + "', 3)";
            EXPECT_EQ(evalInScript<std::string>(*strategy, call), "AttributeError") << object << "." << name;
        }
    }
    EXPECT_EQ(withContext<int>(*strategy, [](se::ContextInfo& context) { return context.current_bar.get(); }), 0);
}

// Written through the script's context object, a setting reaches the native context, where the
// engine reads it, and reads back unchanged.
TEST_F(SETTINGS_TEST, ScriptSettingsReadBackAsWritten) {
    auto strategy = loaded("readwrite");
    const std::pair<const char*, const char*> cases[] = {
        {"capital", "1000000.5"}, {"start", "'20240101'"},  {"end", "'20241231093000'"}, {"benchmark", "'000300.SH'"},
        {"refresh_rate", "3"},    {"do_back_test", "True"}, {"data_info_level", "2"}};
    for (const auto& c : cases) {
        execInScript(*strategy, std::string("C.") + c.first + " = " + c.second);
        EXPECT_EQ(evalInScript<std::string>(*strategy, std::string("repr(C.context.") + c.first + ")"), c.second) << c.first;
    }
    withContext(*strategy, [](se::ContextInfo& context) {
        EXPECT_EQ(context.capital, 1000000.5);
        EXPECT_EQ(context.end, "20241231093000");
        EXPECT_EQ(context.refresh_rate, 3);
        EXPECT_TRUE(context.do_back_test);
        EXPECT_EQ(context.data_info_level.get(), 2);
    });
}

TEST_F(SETTINGS_TEST, SlippageKeepsOneValuePerKind) {
    auto strategy = loaded("slippage");
    execInScript(*strategy, "C.set_slippage(2, 0.3)\nC.set_slippage(1, 0.1)");
    const auto costs = withContext<se::TradeCostSettings>(*strategy, [](se::ContextInfo& c) { return *c.trade_costs; });
    EXPECT_EQ(costs.slippage_type, 1);
    EXPECT_EQ(costs.slippage_values, (std::array<double, 3>{0.0, 0.1, 0.3}));
    execInScript(*strategy, "C.set_slippage(0.02)");
    const auto single = withContext<se::TradeCostSettings>(*strategy, [](se::ContextInfo& c) { return *c.trade_costs; });
    EXPECT_EQ(single.slippage_type, 0);
    EXPECT_EQ(single.slippage_values, (std::array<double, 3>{0.02, 0.1, 0.3}));
}

TEST_F(SETTINGS_TEST, CommissionListFillsFieldsInOrder) {
    auto strategy = loaded("commission");
    struct Case {
        const char* call;
        std::string raised;
        std::vector<double> fields;  // the taxes, the three commissions, the minimum, the margin ratio
        int type;
    };
    const Case cases[] = {
        {"C.set_commission(0, [0.001, 0.002, 0.0003])", "", {0.001, 0.002, 0.0003, 0, 0, 0, 0.05}, 0},
        {"C.set_commission(2, [1, 2, 3, 4, 5, 6, 7, 8, 9])", "", {1, 2, 3, 4, 5, 6, 7}, 2},
        {"C.set_commission(1, 0.0003)", "", {0, 0, 0.0003, 0.0003, 0.0003, 0, 0.05}, 1},
        {"C.set_commission(1, 2)", "", {0, 0, 2, 2, 2, 0, 0.05}, 1},
        {"C.set_commission(4, [])", "", {0, 0, 0, 0, 0, 0, 0.05}, 4},
        // The fields before the element that is no number keep their new values; the type stays.
        {"C.set_commission(3, [0.1, 'x', 0.3])", "RuntimeError", {0.1, 0, 0, 0, 0, 0, 0.05}, 0},
        {"C.set_commission(3, 'x')", "TypeError", {0, 0, 0, 0, 0, 0, 0.05}, 0},
        {"C.set_commission(3, (0.1,))", "TypeError", {0, 0, 0, 0, 0, 0, 0.05}, 0},
    };
    for (const Case& c : cases) {
        withContext(*strategy, [](se::ContextInfo& context) { *context.trade_costs = se::TradeCostSettings(); });
        EXPECT_EQ(evalInScript<std::string>(*strategy, std::string("raised(lambda: ") + c.call + ")"), c.raised) << c.call;
        const auto costs = withContext<se::TradeCostSettings>(*strategy, [](se::ContextInfo& x) { return *x.trade_costs; });
        EXPECT_EQ((std::vector<double>{costs.open_tax, costs.close_tax, costs.open_commission, costs.close_commission,
                                       costs.close_tdaycommission, costs.min_commission, costs.margin_ratio}),
                  c.fields)
            << c.call;
        EXPECT_EQ(costs.commission_type, c.type) << c.call;
    }
}

TEST_F(SETTINGS_TEST, AccountsAndRunTimesAsTheScriptGaveThem) {
    auto strategy = loaded("accounts");
    execInScript(*strategy, "C.set_account('a', 'stock')\nC.set_account('a', 'future')\nC.set_account('a', 'stock')");
    execInScript(*strategy, "for i in range(2):\n    C.run_time('f', '5nSecond', '2024-01-01 09:30:00', 'SH')");
    execInScript(*strategy, "C.run_time('no such', 'junk', '', '')");
    withContext(*strategy, [](se::ContextInfo& context) {
        EXPECT_EQ(context.account_id, "a");
        EXPECT_EQ(context.account_types, (std::set<std::pair<std::string, std::string>>{{"a", "FUTURE"}, {"a", "STOCK"}}));
        ASSERT_EQ(context.run_time_entries.size(), 3u);
        for (size_t i = 0; i < 2; ++i) {
            const se::RunTimeEntry& entry = context.run_time_entries[i];
            EXPECT_EQ(std::vector<std::string>({entry.funcName, entry.period, entry.startTime, entry.market}),
                      std::vector<std::string>({"f", "5nSecond", "2024-01-01 09:30:00", "SH"}));
        }
        EXPECT_EQ(context.run_time_entries[2].period, "junk");
    });
    execInScript(*strategy, "C.set_account('b')");
    EXPECT_EQ(withContext<std::string>(*strategy, [](se::ContextInfo& context) { return context.account_id; }), "b");
}

// The universe keeps the codes the quote subscriber knows, in list order; the others are named in
// one warning to the host and the strategy's output. The log line is INFO while init runs.
TEST_F(SETTINGS_TEST, UniverseKeepsKnownInstruments) {
    auto strategy = loaded("universe");
    m_quotes->knowInstrument("SZ", "000001");
    withContext(*strategy, [](se::ContextInfo& context) { context.in_init = true; });
    utils::ScopedLogCapture log(se::engineLogger());
    execInScript(*strategy, "set_universe_in_callback(C, ['000001.SZ', '999999.SH', '600000.SH', '600000'])");
    withContext(*strategy, [](se::ContextInfo& context) {
        const std::vector<std::string> kept{"000001.SZ", "600000.SH"};
        EXPECT_EQ(context.universe, kept);
        EXPECT_EQ(context.history_universe, kept);
        context.in_init = false;
    });
    EXPECT_EQ(evalInScript<std::vector<std::string>>(*strategy, "C.get_universe()"),
              (std::vector<std::string>{"000001.SZ", "600000.SH"}));
    const std::string warning = kInvalidCodes + "999999.SH 600000 \n";
    EXPECT_EQ(messages(), (Lines{{kBarMessage, warning}}));
    EXPECT_EQ(output(), (Lines{{se::STD_DATA_ERROR, warning}}));
    const auto logged = log.matching("ContextInfo::set_universe");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, utils::LOG_INFO);
    EXPECT_EQ(logged[0].text,
              "ContextInfo::set_universe requestID:universe, sl:[4, 000001.SZ, 999999.SH, 600000.SH, 600000]");

    log.clear();
    execInScript(*strategy, "set_universe_in_callback(C, [])");
    EXPECT_EQ(evalInScript<std::vector<std::string>>(*strategy, "C.get_universe()"), std::vector<std::string>());
    EXPECT_EQ(withContext<size_t>(*strategy, [](se::ContextInfo& c) { return c.history_universe.size(); }), 0u);
    EXPECT_EQ(messages().size(), 1u) << "an empty list warns nothing";
    ASSERT_EQ(log.matching("ContextInfo::set_universe").size(), 1u);
    EXPECT_EQ(log.matching("ContextInfo::set_universe")[0].level, utils::LOG_DEBUG);
    EXPECT_EQ(log.matching("ContextInfo::set_universe")[0].text, "ContextInfo::set_universe requestID:universe, sl:[0, ]");
}

// An element that is no text raises before anything changes; a code that is no UTF-8 raises
// when it is read back.
TEST_F(SETTINGS_TEST, UniverseRefusesWhatIsNoText) {
    auto strategy = loaded("notext");
    execInScript(*strategy, "C.set_universe(['600000.SH'])");
    EXPECT_EQ(evalInScript<std::string>(*strategy, "raised(C.set_universe, ['999999.SH', 5])"), "RuntimeError");
    EXPECT_EQ(evalInScript<std::string>(*strategy, "raised(C.set_universe, '600000.SH')"), "TypeError");
    EXPECT_EQ(evalInScript<std::vector<std::string>>(*strategy, "C.get_universe()"),
              (std::vector<std::string>{"600000.SH"}));
    EXPECT_TRUE(messages().empty());
    withContext(*strategy, [](se::ContextInfo& context) { context.universe = {"\xff.SH"}; });
    EXPECT_EQ(evalInScript<std::string>(*strategy, "raised(C.get_universe)"), "UnicodeDecodeError");
}

// Without a quote subscriber no code is known: all are dropped and named, nothing crashes. Called
// where no script frame holds the context, the warning still reaches the strategy.
TEST_F(SETTINGS_TEST, UniverseWithoutQuoteSubscriberKeepsNothing) {
    auto strategy = loaded("nosubscriber");
    withContext(*strategy, [](se::ContextInfo& context) {
        context.quote_subscriber.set(nullptr);
        py::list codes;
        codes.append("600000.SH");
        codes.append("000001.SZ");
        context.set_universe(codes);
        EXPECT_TRUE(context.universe.empty());
    });
    const std::string warning = kInvalidCodes + "600000.SH 000001.SZ \n";
    EXPECT_EQ(messages(), (Lines{{kBarMessage, warning}}));
    EXPECT_EQ(output(), (Lines{{se::STD_DATA_ERROR, warning}}));
}

// The innermost frame that holds a context object wins, wherever in the frame it stands; without
// one, and outside Python, there is none.
TEST_F(SETTINGS_TEST, ScriptContextIsFoundInTheCallingFrames) {
    auto strategy = loaded("frames_a");
    auto other = loaded("frames_b");
    EXPECT_EQ(evalInScript<std::string>(*strategy, "found_through_caller(C).request_id"), "frames_a");
    EXPECT_TRUE(evalInScript<bool>(*strategy, "found_through_caller(C) is C"));
    onWork([&] { scriptScope(*strategy)["other"] = se::StrategonTestAccess(*other).pyContext().get(); });
    EXPECT_EQ(evalInScript<std::string>(*strategy, "found_innermost(C, other).request_id"), "frames_b");
    execInScript(*strategy, "del other");
    EXPECT_TRUE(onWork<bool>([&] {
        py::dict bare;
        bare["found_context"] = py::cpp_function([] { return se::findPyContext(); });
        return py::eval("found_context()", bare).is_none();
    }));
    EXPECT_TRUE(onWork<bool>([] { return se::findPyContext().is_none(); }));
}

// A notice carries the current bar's date and time (none while the bar's time tag is 0) and goes
// to the host and the strategy's output; a back test's only to its output.
TEST_F(SETTINGS_TEST, BarMessagesCarryTheBarTime) {
    auto strategy = loaded("notices");
    const auto send = [&](const std::string& text) {
        onWork([&] { se::sendBarMessage(text, se::StrategonTestAccess(*strategy).pyContext().get()); });
    };
    send("before the bars");
    withContext(*strategy, [](se::ContextInfo& context) {
        context.bar_timetags = {1766021700000, 1766108100000};  // 2025-12-18 and 2025-12-19 09:35 in UTC+8
        context.current_bar.set(1);
    });
    send("at bar 1 ");
    se::PythonCacheData::instance()->registerBackTest("notices",
                                                      std::make_shared<se::BackTest>(std::make_shared<se::BackTestParam>()));
    send("in a back test ");
    se::PythonCacheData::instance()->removeRequests("notices");
    const Lines sent{{kBarMessage, "before the bars\n"}, {kBarMessage, "at bar 1 20251219 09:35:00\n"}};
    EXPECT_EQ(messages(), sent);
    EXPECT_EQ(output(), (Lines{{se::STD_DATA_ERROR, "before the bars\n"},
                               {se::STD_DATA_ERROR, "at bar 1 20251219 09:35:00\n"},
                               {se::STD_DATA_ERROR, "in a back test 20251219 09:35:00\n"}}));
}

}  // namespace
