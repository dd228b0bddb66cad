// Option pricing, the host's key store, chip distributions and the smart-algorithm parameters, as
// scripts call them: the option calculator behind the pricing functions, daily bars of the shared
// quote subscriber behind the chips, the host hooks behind the others.
#include "corerecs/InstrumentDetail.h"
#include "enginetest.h"
#include "feedwell/QuoteSource.h"
#include "loadedstrategies.h"
#include "lotsizer_full/GreekAndOptionsCalculator.h"
#include "motorlib/FormulaEnv.h"
#include "python/strategon.h"
#include "quoter/KLineData.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/Clock.h"
#include "utils/DateTime.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

// Runs Python expressions in one loaded strategy and checks what the pricing, key store, algorithm
// parameter and chip functions return. A test first puts instruments, quotes or bars into the
// recording subscriber, or installs a host hook, and then evaluates the call. The same subscriber
// serves the strategy and is set as the process-wide one. That pointer and the hooks are global
// state, so they are reset after each test.
#define PRICING_KEYSTORE_TEST KD_ENGINE_SUITE(PricingKeyStore)

namespace {

class PRICING_KEYSTORE_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        m_strategy = m_strategies.load(testRunParam("pricing_keystore"), kRaisedHelperSource, m_quotes);
        kolm::setQuoteSubscriber(m_quotes);
    }
    void TearDown() override {
        kolm::setQuoteSubscriber(nullptr);
        // The hooks below capture locals of their test by reference, so one left installed could
        // write to destroyed objects when a later test calls it.
        se::FormulaEnv::s_fSavePythonParam.clear();
        se::FormulaEnv::s_fGetPythonParam.clear();
        se::FormulaEnv::s_fGetSmartAlgoParam.clear();
    }

    // The comparison itself runs in Python, so tuples, dicts and text need no conversion to C++;
    // only its bool comes back.
    bool check(const std::string& expression) { return evalInScript<bool>(*m_strategy, expression); }
    double value(const std::string& expression) { return evalInScript<double>(*m_strategy, expression); }

    // A stock option on 510050.SH that expires on the date, named name, its last price and the
    // underlying's.
    void knowOption(const std::string& name, int expireDate, double optionPrice, double underlyingPrice) {
        kdservice::CInstrumentDetail option;
        option.ExchangeID = "SHO";
        option.InstrumentID = "10000001";
        option.InstrumentName = name;
        option.ExpireDate = expireDate;
        option.OptUndlMarket = "SH";
        option.OptUndlCode = "510050";
        // Strike and rate are fixed here. A test that computes an option price to store must use
        // the same 3.0 and 0.02, or the volatility will not come back.
        option.OptExercisePrice = 3.0;
        option.OptUndlRiskFreeRate = 0.02;
        m_quotes->knowInstrument(option);
        storePrice("SHO", "10000001", optionPrice);
        storePrice("SH", "510050", underlyingPrice);
    }
    // Tests store again under the same market and code and count on the newest price being the one
    // read.
    void storePrice(const std::string& market, const std::string& code, double price) {
        auto tick = std::make_shared<quoter::QuoterAllData>(0);
        tick->lastPrice = price;
        m_quotes->storeLatestQuote(market, code, tick);
    }

    // Declared first, so it exists before SetUp hands it out and is destroyed after the strategy
    // members below.
    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
};

TEST_F(PRICING_KEYSTORE_TEST, PricesByTypeInAnyCase) {
    const double call = value("calc_bsm_price('call', 3.0, 3.1, 0.02, 0.25, 30, 0)");
    // The first number is the strike and the second the underlying's price: 3.1 - 3.0 is already
    // worth 0.1 to a call, and time adds to it. With the two swapped the call would be out of the
    // money and fall below 0.1.
    EXPECT_GT(call, 0.1);
    // The last argument changes from 0 to 7 and the price must not.
    EXPECT_DOUBLE_EQ(value("calc_bsm_price('Call', 3.0, 3.1, 0.02, 0.25, 30, 7)"), call);
    EXPECT_LT(value("calc_bsm_price('PUT', 3.0, 3.1, 0.02, 0.25, 30, 0)"), call);
    // An unknown type gives NaN, the one float unequal to itself, which the lambda tests with a
    // single call. The word must match whole: 'calls' is refused.
    for (const char* nan : {"calc_bsm_price('xyz', 3.0, 3.1, 0.02, 0.25, 30, 0)",
                            "calc_bsm_price('', 3.0, 3.1, 0.02, 0.25, 30, 0)",
                            "calc_bsm_iv('calls', 3.0, 3.1, 0.2, 0.02, 30, 0)"})
        EXPECT_TRUE(check(std::string("(lambda x: x != x)(") + nan + ")")) << nan;
    // Deep out of the money: the model's price is 0, the function's its floor.
    EXPECT_DOUBLE_EQ(value("calc_bsm_price('call', 30.0, 3.0, 0.02, 0.1, 5, 0)"), 0.0001);
}

TEST_F(PRICING_KEYSTORE_TEST, ImpliedVolatilityRecoversThePricingVolatility) {
    for (const char* type : {"call", "put"}) {
        // p stays in the script's namespace, so the evaluations below can read it. A price made
        // with volatility 0.25 must lead back to 0.25, whatever the last argument is.
        execInScript(*m_strategy, std::string("p = calc_bsm_price('") + type + "', 3.0, 2.9, 0.02, 0.25, 60, 0)");
        for (const char* seventh : {"0", "99.0"})
            EXPECT_NEAR(value(std::string("calc_bsm_iv('") + type + "', 3.0, 2.9, p, 0.02, 60, " + seventh + ")"), 0.25,
                        1e-4)
                << type << " " << seventh;
    }
}

TEST_F(PRICING_KEYSTORE_TEST, OptionIvFromTheLatestQuotes) {
    const utils::ScopedTestClock clock(utils::timeToMilliseconds(20250110, 100000));
    const auto& calculator = kdservice::GreekAndOptionsCalculator::instance();
    // From 10 to 22 January is 12 days. The seconds argument is 0 although the clock stands at
    // 10:00: while whole days remain, the rest of the day is not counted.
    const double callPrice = calculator.calcCallOptions(2.9, 3.0, 12, 0, 0.02, 0.3);
    const double putPrice = calculator.calcPutOptions(2.9, 3.0, 12, 0, 0.02, 0.3);
    struct Case { const char* name; double price; double expected; };
    // The option's name decides how its price is read: 购 or a C means call, 沽 or a P means put. 沽
    // wins over a trailing C, as the third case shows, and a name with none of these marks gives
    // 0.0.
    for (const Case& c : {Case{"50ETF购1月3000", callPrice, 0.3}, Case{"50ETF沽1月3000", putPrice, 0.3},
                          Case{"50ETF沽1月3000C", putPrice, 0.3}, Case{"ETF C 3000", callPrice, 0.3},
                          Case{"ETF P 3000", putPrice, 0.3}, Case{"ETF 3000", putPrice, 0.0}}) {
        knowOption(c.name, 20250122, c.price, 2.9);
        EXPECT_NEAR(value("get_opt_iv('10000001.SHO')"), c.expected, 1e-4) << c.name;
    }
    // DBL_MAX as the underlying's price counts as no price, so the result is 0.0 although the
    // option itself is quoted.
    knowOption("50ETF购1月3000", 20250122, callPrice, DBL_MAX);
    EXPECT_EQ(value("get_opt_iv('10000001.SHO')"), 0.0);
    // The first code differs from the known option only in its market. Another market, or no dot
    // at all, gives 0.0 instead of raising.
    for (const char* outside : {"get_opt_iv('10000001.SH')", "get_opt_iv('m2505-C-3000.DF')", "get_opt_iv('nodot')"})
        EXPECT_EQ(value(outside), 0.0) << outside;
}

TEST_F(PRICING_KEYSTORE_TEST, OptionIvOnAndAfterItsExpiryDay) {
    // 10:00 on the expiry day: no whole day left, 14 hours of seconds to the end of it.
    const utils::ScopedTestClock clock(utils::timeToMilliseconds(20250122, 100000));
    // 14 hours are 50400 seconds, passed with 0 days. Only on the expiry day does the time left
    // come from seconds.
    const double price = kdservice::GreekAndOptionsCalculator::instance().calcCallOptions(3.0, 3.0, 0, 50400, 0.02, 0.4);
    knowOption("50ETF购1月3000", 20250122, price, 3.0);
    EXPECT_NEAR(value("get_opt_iv('10000001.SHO')"), 0.4, 1e-4);
    // Expired the day before the clock's date: 0.0, with the same price that gave 0.4 above.
    knowOption("50ETF购1月3000", 20250121, price, 3.0);
    EXPECT_EQ(value("get_opt_iv('10000001.SHO')"), 0.0);
    // The option is made valid again in m_quotes, so the missing process-wide subscriber is the
    // only reason left for 0.0. The strategy's own subscriber is not used in its place.
    kolm::setQuoteSubscriber(nullptr);
    knowOption("50ETF购1月3000", 20250122, price, 3.0);
    EXPECT_EQ(value("get_opt_iv('10000001.SHO')"), 0.0);
}

TEST_F(PRICING_KEYSTORE_TEST, KeyStoreLimitsAndMissingHost) {
    // Without a hook both functions answer with code -99999. A read returns value, code and
    // message; a save returns only code and message.
    EXPECT_TRUE(check("get_py_key('k') == ('', -99999, '接口初始化失败！')"));
    EXPECT_TRUE(check("save_py_key('k', 'v') == (-99999, '接口初始化失败！')"));
    std::vector<std::string> saved;
    se::FormulaEnv::s_fSavePythonParam = [&](const std::string& key, const std::string& value, int& code,
                                             std::string& message) {
        saved.push_back(key + "=" + value);
        code = 0;
        message = "ok";
    };
    se::FormulaEnv::s_fGetPythonParam = [&](const std::string& key, std::string& value, int& code, std::string& message) {
        value = "v of " + key;
        code = 1;
        message = "found";
    };
    const char* const keyTooLong = "(-1, 'key长度超过最大限制，最长5000字节')";
    struct Case { const char* call; std::string expected; };
    // The limit counts UTF-8 bytes and 5000 still passes. 键 takes 3 bytes, so 1700 of them make
    // 5100 and are refused. A refused read returns two elements, not the three of a served one.
    // The host's own code, such as 1, is passed on unchanged.
    for (const Case& c : {Case{"save_py_key('k' * 5000, 'v')[0]", "0"},
                          Case{"save_py_key('k' * 5001, 'v')", keyTooLong},
                          Case{"save_py_key('键' * 1700, 'v')", keyTooLong},
                          Case{"save_py_key('k', 'v' * 6000)", "(-1, 'value长度超过最大限制，最长5000字节')"},
                          Case{"get_py_key('k' * 5001)", keyTooLong},
                          Case{"get_py_key('键')", "('v of 键', 1, 'found')"}})
        EXPECT_TRUE(check(std::string(c.call) + " == " + c.expected)) << c.call;
    // Of the four saves only the one with the 5000-byte key reached the host; the refused ones
    // stopped before the hook.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], std::string(5000, 'k') + "=v");
}

TEST_F(PRICING_KEYSTORE_TEST, SmartAlgoParametersAreDescribed) {
    // With no hook installed the answer is an empty dict, not an error.
    EXPECT_TRUE(check("get_smart_algo_param(['VWAP']) == {}"));
    std::vector<std::string> asked;
    se::FormulaEnv::s_fGetSmartAlgoParam = [&](const std::vector<std::string>& algorithms,
                                               se::FormulaEnv::SmartAlgoParams& parameters) {
        asked = algorithms;
        // Sets only some of the texts. The rest, such as enumName, must still appear as keys in
        // the script's dict.
        auto node = [](int id, int type, const std::string& range) {
            auto n = boost::make_shared<kdservice::CAlgorithmsParamNode>();
            n->m_nParamId = id;
            n->m_nDataType = type;
            n->m_strName = "p" + std::to_string(id);
            n->m_texts = {{"valueRange", range}, {"defaultValue", "10"}, {"unit", "个"}, {"key", "k" + std::to_string(id)}};
            return n;
        };
        // Type 4 depends on the range: 0.5-1.0 reads as a float, 1-100 as an integer. The ids 9995
        // and 1003 have their unit replaced, and 9995 also loses its default of 10. Type 9 has no
        // name and gives ''.
        parameters[{"VWAP", "a"}] = {node(1, 4, "0.5-1.0"), node(2, 4, "1-100"), node(9995, 1, ""),
                                     node(1003, 3, ""), nullptr, node(3, 5, ""), node(4, 9, "")};
        // Two entries share the algorithm name and differ in the second part of the key. The
        // script's dict is keyed by name alone, so the later entry replaces the earlier and only
        // p6 remains.
        parameters[{"TWAP", "a"}] = {node(5, 2, "")};
        parameters[{"TWAP", "b"}] = {node(6, 8, "")};
    };
    execInScript(*m_strategy, "r = get_smart_algo_param(['VWAP', 'TWAP'])");
    EXPECT_EQ(asked, (std::vector<std::string>{"VWAP", "TWAP"}));
    struct Case { const char* expression; const char* expected; };
    // The keys come back sorted, not in the order asked. The null node keeps its place as {}, so
    // the positions after it do not shift; the filter "if p" skips it in the list of types.
    for (const Case& c : {Case{"list(r)", "['TWAP', 'VWAP']"},
                          Case{"[p['dataType'] for p in r['VWAP'] if p]",
                               "['浮点数', '整数', '整数', '浮点数', '字符串', '']"},
                          Case{"list(r['VWAP'][0])",
                               "['key', 'name', 'dataType', 'valueRange', 'defaultValue', 'enumName', 'enumValue', "
                               "'unit', 'valueRangByName', 'defaultValueByName']"},
                          Case{"(r['VWAP'][0]['key'], r['VWAP'][0]['name'], r['VWAP'][0]['unit'])", "('k1', 'p1', '个')"},
                          Case{"(r['VWAP'][2]['defaultValue'], r['VWAP'][2]['unit'])", "('', '秒')"},
                          Case{"(r['VWAP'][3]['defaultValue'], r['VWAP'][3]['unit'])", "('10', '股')"},
                          Case{"r['VWAP'][4]", "{}"},
                          Case{"[p['name'] for p in r['TWAP']]", "['p6']"}})
        EXPECT_TRUE(check(std::string(c.expression) + " == " + c.expected)) << c.expression;
    EXPECT_THROW(execInScript(*m_strategy, "get_smart_algo_param([1])"), std::exception);
}

TEST_F(PRICING_KEYSTORE_TEST, ChipsOfTheDailyBarsUpToTheDate) {
    quoter::TSMetaInfo meta;
    meta.m_strMarket = "SH";
    meta.m_strCode = "600000";
    meta.m_nMetaId = 3001;
    // One day in milliseconds, 24 * 3600 * 1000: the chips are built from daily bars.
    meta.m_nPeriod = 86400000;
    quoter::QuoterRecords bars;
    // Close, volume: two days at 10.0, one at 9.5, one at 11.0 after the date asked.
    const std::pair<double, int64_t> days[] = {{10.0, 100}, {9.5, 300}, {10.0, 100}, {11.0, 500}};
    // Adding i to the date gives 2 to 5 January, so a date of 20250104 takes in the first three
    // bars.
    for (int i = 0; i < 4; ++i) {
        auto bar = std::make_shared<quoter::KLineData>(utils::timeToMilliseconds(20250102 + i, 0));
        bar->close = days[i].first;
        bar->volume = days[i].second;
        bars.push_back(bar);
    }
    m_quotes->store(meta, bars);
    struct Case { const char* expression; const char* expected; };
    // Up to the 4th the volume is 500, with 300 at 9.5, so the share at or below 9.9 is 300 / 500
    // = 0.6. 0.0 means no chips that low, -1.0 no bars or an unreadable code or date. The price
    // for a share is the highest whose running share does not exceed it: 0.6 gives 9.5, while 0.5
    // gives -1.0 because the lowest price alone already holds 0.6.
    for (const Case& c : {Case{"get_chip_distribution('600000.SH', '', '20250104')", "{9.5: 300, 10.0: 200}"},
                          Case{"get_chip_distribution('600000.SH', 'x', '20250105093000')", "{9.5: 300, 10.0: 200, 11.0: 500}"},
                          Case{"get_chip_distribution('600000SH', '', '20250104')", "{}"},
                          Case{"get_chip_distribution('600000.SH', '', '2025-01-04')", "{}"},
                          Case{"get_winner_chips('600000.SH', '', '20250104', 9.9)", "0.6"},
                          Case{"get_winner_chips('600000.SH', '', '20250104', 10.0)", "1.0"},
                          Case{"get_winner_chips('600000.SH', '', '20250104', 9.0)", "0.0"},
                          Case{"get_winner_chips('600000.SH', '', '20250101', 9.0)", "-1.0"},
                          Case{"get_winner_chips('600000', '', '20250104', 9.0)", "-1.0"},
                          Case{"get_chips_price('600000.SH', '', '20250104', 1.0)", "10.0"},
                          Case{"get_chips_price('600000.SH', '', '20250104', 0.6)", "9.5"},
                          Case{"get_chips_price('600000.SH', '', '20250104', 0.5)", "-1.0"},
                          Case{"get_chips_price('600000.SH', '', '20250101', 1.0)", "-1.0"},
                          Case{"get_chips_price('600000.SH', '', '2025', 1.0)", "-1.0"}})
        EXPECT_TRUE(check(std::string(c.expression) + " == " + c.expected)) << c.expression;
}

}  // namespace
