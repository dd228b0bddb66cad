// The per-bar values a script reads of its run: the trade curve and the result records of a bar's
// group result, the product net value of a bar and the month of the current bar.
#include "enginelog.h"
#include "scripttest.h"
#include "utils/DateTime.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/stl.h>  // the lists of the expressions

#include <memory>
#include <string>
#include <vector>

#define BACKTEST_RESULTS_TEST KD_ENGINE_SUITE(BacktestResults)

namespace {

using Texts = std::vector<std::string>;

// Three daily bars, 2024-03-13 to 2024-03-15.
int64_t barTime(int index) { return utils::timeToMilliseconds(20240313 + index, 0); }

// A context object of a request id that no strategy has.
const char* const kScript = "class Stranger:\n    request_id = 'nobody'\n";

se::RPCBuyAndSellInfo record(const std::string& code) {
    se::RPCBuyAndSellInfo r;
    r.stockcode = code;
    return r;
}

class BACKTEST_RESULTS_TEST : public ScriptTest {
protected:
    void SetUp() override {
        useQuotesForProcess();
        loadStrategy("backtest_results", kScript);
        onWork([&] {
            se::ContextInfo& context = m_strategy->getContextInfo();
            context.bar_timetags = {barTime(0), barTime(1), barTime(2)};
            context.time_tick_size.set(3);
            context.current_bar.set(2);
        });
        // Bar 1 has a group result with every kind of record, bar 2 one with a curve only; bar 0 none.
        auto result = std::make_shared<se::RPCGroupResult>();
        result->tradeCurve = 1.25;
        result->tables[se::RPCGroupResult::kBuys] = {{"k2", record("600001")}, {"k1", record("600000")}};
        result->tables[se::RPCGroupResult::kSells] = {{"k", record("sold")}};
        result->tables[se::RPCGroupResult::kHoldings] = {{"k", record("held")}};
        result->tables[se::RPCGroupResult::kHistorySums] = {{"k", record("summed")}};
        result->tables[se::RPCGroupResult::kDealDetails] = {{"k", record("dealt")}};
        result->tables[5] = {{"k", record("other")}};
        access().groupResults()[barTime(1)] = result;
        auto curveOnly = std::make_shared<se::RPCGroupResult>();
        curveOnly->tradeCurve = 2.5;
        access().groupResults()[barTime(2)] = curveOnly;
        access().productNetValues() = {{barTime(0), 1.5}, {barTime(2), 0.0}};
    }

    se::StrategonTestAccess access() { return se::StrategonTestAccess(*m_strategy); }
};

TEST_F(BACKTEST_RESULTS_TEST, TradeCurveAndNetValueOfABar) {
    struct Case {
        const char* call;
        double value;
    };
    const Case cases[] = {
        {"get_trade_curve(-1, C)", 0.0},
        {"get_trade_curve(-1, None)", 0.0},  // the context is not looked at
        {"get_trade_curve(0, C)", 0.0},      // no group result
        {"get_trade_curve(1, C)", 1.25},
        {"get_trade_curve(9, C)", 2.5},      // past the end: the last bar
        {"get_trade_curve(1, Stranger())", 0.0},
        {"get_product_net_value(-1, C)", 1.5},  // below 0: the first bar
        {"get_product_net_value(0, C)", 1.5},
        {"get_product_net_value(1, C)", -1.0},  // no value
        {"get_product_net_value(2, C)", -1.0},  // a value of 0.0
        {"get_product_net_value(0, Stranger())", -1.0},
    };
    for (const Case& c : cases) EXPECT_EQ(eval<double>(c.call), c.value) << c.call;
}

TEST_F(BACKTEST_RESULTS_TEST, ResultRecordsOfAKindInKeyOrder) {
    struct Case {
        const char* call;
        Texts codes;
    };
    const Case cases[] = {
        {"get_result_records('buys', 1, C)", {"600000", "600001"}},
        {"get_result_records('BUYS', 1, C)", {"600000", "600001"}},
        {"get_result_records('Sells', 1, C)", {"sold"}},
        {"get_result_records('holdings', 1, C)", {"held"}},
        {"get_result_records('historysums', 1, C)", {"summed"}},
        {"get_result_records('DealDetails', 1, C)", {"dealt"}},
        {"get_result_records('BUY', 1, C)", {}},
        {"get_result_records('buys', 0, C)", {}},  // no group result
        {"get_result_records('buys', 2, C)", {}},  // an empty collection
        {"get_result_records('buys', -1, C)", {}},
        {"get_result_records('buys', 1, Stranger())", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval<Texts>(std::string("[r.stockcode for r in ") + c.call + "]"), c.codes) << c.call;
    EXPECT_EQ(eval<std::string>("type(get_result_records('sells', 1, C)[0]).__name__"), "RPCBuyAndSellInfo");
}

TEST_F(BACKTEST_RESULTS_TEST, AContextWithoutRequestIdIsLoggedAndGivesTheNeutralValue) {
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(eval<double>("get_trade_curve(0, object())"), 0.0);
    EXPECT_EQ(eval<double>("get_product_net_value(0, object())"), -1.0);
    EXPECT_EQ(eval<size_t>("len(get_result_records('buys', 0, object()))"), 0u);
    for (const char* function : {"get_trade_curve", "get_product_net_value", "get_result_records"}) {
        const auto lines = log.matching(std::string("[") + function + "]error: ");
        ASSERT_EQ(lines.size(), 1u) << function;
        EXPECT_EQ(lines[0].level, utils::LOG_ERROR) << function;
        EXPECT_NE(lines[0].text.find("request_id"), std::string::npos) << lines[0].text;
    }
    // The lock of get_result_records is released after a failure: the next call reads.
    EXPECT_EQ(eval<size_t>("len(get_result_records('buys', 1, C))"), 2u);
}

TEST_F(BACKTEST_RESULTS_TEST, MonthOfTheCurrentBar) {
    EXPECT_EQ(eval<int>("get_month(C)"), 3);  // 2024-03-15
    onWork([&] {
        m_strategy->getContextInfo().bar_timetags = {utils::timeToMilliseconds(20241231, 235959)};
        m_strategy->getContextInfo().current_bar.set(0);
    });
    EXPECT_EQ(eval<int>("get_month(C)"), 12);
    EXPECT_EQ(eval<int>("get_month(Stranger())"), -2147483648);
    EXPECT_EQ(eval<std::string>("raised(get_month, object())"), "AttributeError");
}

}  // namespace
