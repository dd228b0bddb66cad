// The ContextInfo class as scripts see it: its methods and attributes in registration order with
// every overload's signature and each attribute's access, and which overload a call reaches.
#include "enginelog.h"
#include "scripttest.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>  // the member rows and dividend codes

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#define CONTEXT_REGISTRY_TEST KD_ENGINE_SUITE(ContextInfoRegistry)

namespace {

// A method overload's row: its generated signature line.
std::string method(const std::string& name, const std::string& parameters, const std::string& result) {
    return name + "(self: __main__.ContextInfo" + (parameters.empty() ? "" : ", " + parameters) + ") -> " + result;
}
std::string readWrite(const std::string& name) { return name + ": read-write"; }
std::string readOnly(const std::string& name) { return name + ": read-only"; }

// Every member of the class in registration order: a row per method overload, a row per attribute.
// Int and int64 parameters both show as int (their widths are checked by calls below).
const std::vector<std::string> kMembers = {
    method("get_history_data", "num: int, frequency: str, field: str, divtype: int = -1, skip_paused: bool = True",
           "dict"),
    method("get_history_data",
           "num: int, frequency: str, field: str, divtype: str = 'follow', skip_paused: bool = True", "dict"),
    method("get_last_close", "arg0: str", "float"),
    method("get_last_volume", "arg0: str", "int"),
    method("get_sector", "arg0: str, arg1: int", "list"),
    method("get_industry", "arg0: str, arg1: int", "list"),
    method("get_scale_and_stock", "arg0: float, arg1: list, arg2: list", "dict"),
    method("get_scale_and_rank", "arg0: list", "list"),
    method("get_slippage", "", "dict"),
    method("get_commission", "", "dict"),
    method("get_risk_free_rate", "arg0: int", "float"),
    method("get_contract_multiplier", "arg0: str", "int"),
    method("get_float_caps", "arg0: str", "int"),
    method("get_total_share", "arg0: str", "int"),
    method("get_turn_over_rate", "arg0: str", "float"),
    method("get_stock_type", "arg0: str", "int"),
    method("get_stock_name", "arg0: str", "str"),
    method("get_net_value", "arg0: int", "float"),
    method("get_back_test_index", "", "dict"),
    method("get_weight_in_index", "arg0: str, arg1: str", "float"),
    method("get_stock_list_in_sector", "arg0: str, arg1: int", "list"),
    method("get_date_location", "arg0: str", "int"),
    method("get_product_share", "code: str, index: int = -1", "float"),
    method("get_product_asset_value", "code: str, index: int = -1", "float"),
    method("get_product_init_share", "arg0: str", "float"),
    method("create_sector", "arg0: str, arg1: list", "None"),
    method("paint", "name: str, val: float, timetag: int, drawStyle: int, color: str = '', noasix: int = 1", "None"),
    method("paint", "name: str, content: str, timetag: int, drawStyle: int, color: str = '', noasix: int = 1",
           "None"),
    method("draw_text", "condition: bool, drawpos: float, text: str, lineNumber: int, noasix: int = 0", "None"),
    method("draw_vertline",
           "condition: bool, price1: float, price2: float, color: str, lineNumber: int, noaxis: int = 0", "None"),
    method("draw_icon", "condition: bool, postion: float, graphtype: float, lineNumber: int, noasix: int = 0",
           "None"),
    method("draw_number",
           "condition: bool, price: float, number: float, precision: float, lineNumber: int, noaxis: int = 0",
           "None"),
    method("is_suspended_stock", "arg0: str, arg1: int", "bool"),
    method("is_last_bar", "", "bool"),
    method("is_new_bar", "", "bool"),
    method("is_stock", "arg0: str", "bool"),
    method("is_fund", "arg0: str", "bool"),
    method("is_future", "arg0: str", "bool"),
    method("run_time", "arg0: str, arg1: str, arg2: str, arg3: str", "None"),
    method("get_bar_timetag", "arg0: int", "int"),
    method("get_tick_timetag", "", "int"),
    method("get_close_price",
           "market: str, stockCode: str, realTimetag: int, period: int = 86400000, dividType: int = 0", "float"),
    method("get_market_data",
           "arg0: List[str], arg1: List[str], arg2: str, arg3: str, arg4: bool, arg5: str, arg6: str, arg7: int",
           "dict"),
    method("get_market_data2",
           "arg0: list, arg1: list, arg2: str, arg3: str, arg4: str, arg5: int, arg6: str, arg7: bool, arg8: bool",
           "object"),
    method("get_full_tick", "arg0: list", "dict"),
    method("get_north_finance_change", "arg0: str", "dict"),
    method("get_hkt_statistics", "arg0: str", "dict"),
    method("get_hkt_details", "arg0: str", "dict"),
    method("get_financial_data", "arg0: str, arg1: str, arg2: str, arg3: str, arg4: str, arg5: int", "float"),
    method("get_financial_data",
           "fieldList: list, stockList: list, startDate: str, endDate: str, reportType: str, dataType: str, "
           "rawData: bool = False",
           "dict"),
    method("get_divid_factors", "arg0: str, arg1: str", "dict"),
    method("get_longhubang", "arg0: list, arg1: str, arg2: str, arg3: int", "dict"),
    method("get_top10_share_holder", "arg0: list, arg1: str, arg2: str, arg3: str", "dict"),
    method("get_holder_number", "arg0: list, arg1: str, arg2: str", "dict"),
    method("get_main_contract", "arg0: str", "str"),
    method("get_trading_dates",
           "strStockCode: str, strStartDate: str, strEndDate: str, nCount: int, period: str = '1d'", "list"),
    method("get_open_date", "arg0: str", "int"),
    method("get_contract_expire_date", "arg0: str", "int"),
    method("get_svol", "arg0: str", "int"),
    method("get_bvol", "arg0: str", "int"),
    method("get_option_detail_data", "arg0: str", "dict"),
    readWrite("benchmark"),
    readWrite("capital"),
    readWrite("refresh_rate"),
    readWrite("do_back_test"),
    readWrite("start"),
    readWrite("end"),
    readWrite("data_info_level"),
    readOnly("request_id"),
    readOnly("time_tick_size"),
    readOnly("period"),
    readOnly("dividend_type"),
    method("set_account", "arg0: str", "None"),
    method("set_account", "arg0: str, arg1: str", "None"),
    method("set_slippage", "arg0: int, arg1: float", "None"),
    method("set_slippage", "arg0: float", "None"),
    method("set_commission", "arg0: int, arg1: list", "None"),
    method("set_commission", "arg0: int, arg1: float", "None"),
    method("set_universe", "arg0: list", "None"),
    method("get_universe", "", "list"),
    readOnly("current_bar"),
    readOnly("barpos"),
    readOnly("fund_name"),
    readOnly("link_fund_name"),
    readOnly("stockcode"),
    readOnly("market"),
    readOnly("arrived_data_type"),
    method("get_local_data", "arg0: str, arg1: str, arg2: str, arg3: str, arg4: str, arg5: int", "dict"),
    method("load_stk_list", "arg0: str, arg1: str", "list"),
    method("load_stk_vol_list", "arg0: str, arg1: str", "dict"),
    method("get_instrumentdetail", "arg0: str", "dict"),
    method("subscribe_quote", "arg0: str, arg1: str, arg2: str, arg3: object", "int"),
    method("subscribe_whole_quote", "arg0: list, arg1: object", "int"),
    method("unsubscribe_quote", "arg0: int", "bool"),
    method("schedule_run", "arg0: object, arg1: int, arg2: int, arg3: int, arg4: int, arg5: str", "int"),
    method("cancel_scheduled_run", "arg0: int", "bool"),
    method("cancel_scheduled_run", "arg0: str", "bool"),
};

// members(cls): the rows of kMembers as the class holds them; error_text(f): the text of what
// f() raises, '' when it raises nothing.
const char* const kMemberHelpers = R"(
def members(cls):
    rows = []
    for name, value in vars(cls).items():
        if name.startswith('_'):
            continue
        if isinstance(value, property):
            rows.append(name + (': read-write' if value.fset else ': read-only'))
        else:
            rows.extend(signatures(getattr(cls, name)))
    return rows
def error_text(f):
    try:
        f()
    except Exception as e:
        return str(e)
    return ''
)";

class CONTEXT_REGISTRY_TEST : public DailyBarsTest {
protected:
    void SetUp() override {
        setUpDays("context_registry", "CR");
        execInScript(*m_strategy, std::string(kSignatureHelperSource) + kMemberHelpers);
    }
};

TEST_F(CONTEXT_REGISTRY_TEST, MembersComeInRegistrationOrderWithTheirSignaturesAndAccess) {
    EXPECT_EQ(eval<std::vector<std::string>>("members(type(C.context))"), kMembers);
    EXPECT_EQ(eval<std::string>("type(C.context).__module__"), "__main__");
}

// Calls and assignments on the context, each with the repr of what it gives: '' where raised()
// saw no error, else the error's name.
TEST_F(CONTEXT_REGISTRY_TEST, CallsReachTheirOverloadOrRaise) {
    struct Case {
        const char* expression;
        const char* result;
    };
    const Case cases[] = {
        // postion is the keyword's spelling.
        {"raised(lambda: C.draw_icon(True, postion=1.0, graphtype=2.0, lineNumber=7))", "''"},
        {"raised(lambda: C.draw_icon(True, position=1.0, graphtype=2.0, lineNumber=7))", "'TypeError'"},
        // An int value takes the number form (on the conversion pass), a text the text form.
        {"raised(C.paint, 'painted_int', 3, -1, 0)", "''"},
        {"raised(C.paint, 'painted_text', 'x', -1, 0)", "''"},
        // All eight arguments, with tuples or lists for the two text lists but no single text.
        {"raised(C.get_market_data, ['close'], ['600000.SH'], '', '', True, '1d', 'none')", "'TypeError'"},
        {"raised(C.get_market_data, ('close',), ('600000.SH',), '', '', True, '1d', 'none', 1)", "''"},
        {"raised(C.get_market_data, 'close', ['600000.SH'], '', '', True, '1d', 'none', 1)", "'TypeError'"},
        // A list parameter takes a list only.
        {"raised(C.set_universe, ('600000.SH',))", "'TypeError'"},
        {"raised(C.create_sector, 's', ('600000.SH',))", "'TypeError'"},
        {"raised(C.get_full_tick, ('600000.SH',))", "'TypeError'"},
        {"raised(C.get_scale_and_rank, ('600000.SH',))", "'TypeError'"},
        {"raised(C.get_scale_and_rank, ['600000.SH'])", "''"},
        // int is 32 bits and takes no float; int64 takes more.
        {"raised(C.get_bar_timetag, 2**31)", "'TypeError'"},
        {"raised(C.get_bar_timetag, 1.0)", "'TypeError'"},
        {"raised(C.get_history_data, 5, '1d', 'close', 2**31)", "'TypeError'"},
        {"raised(C.cancel_scheduled_run, 2**31)", "'TypeError'"},
        {"raised(C.get_sector, 'S', 2**40)", "''"},
        {"raised(C.unsubscribe_quote, 2**40)", "''"},
        {"raised(C.get_close_price, 'SH', '600000', 2**40, 2**40)", "''"},
        // The trading dates' period defaults to one day.
        {"C.get_trading_dates('SH', '', '', 3) == C.get_trading_dates('SH', '', '', 3, '1d')", "True"},
        // One account text or two.
        {"raised(C.set_account, 'one')", "''"},
        {"raised(C.set_account, 'two', 'stock')", "''"},
        {"raised(C.set_account, 'three', 'stock', 'x')", "'TypeError'"},
        // Attributes.
        {"(C.current_bar, C.barpos)", "(4, 4)"},
        {"raised(setattr, C.context, 'current_bar', 1)", "'AttributeError'"},
        {"raised(setattr, C.context, 'barpos', 1)", "'AttributeError'"},
        {"(setattr(C.context, 'capital', 100), C.context.capital)", "(None, 100.0)"},
        {"(raised(setattr, C.context, 'start', 5), C.context.start)", "('TypeError', '-1')"},
        {"raised(setattr, C.context, 'colour', 1)", "'AttributeError'"},
        {"raised(type(C.context))", "'TypeError'"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval<std::string>(std::string("repr(") + c.expression + ")"), c.result) << c.expression;

    const std::string noConstructor = eval<std::string>("error_text(type(C.context))");
    const std::string ending = ": No constructor defined!";
    EXPECT_TRUE(noConstructor.size() >= ending.size() &&
                noConstructor.compare(noConstructor.size() - ending.size(), ending.size(), ending) == 0)
        << noConstructor;

    onWork([&] {
        const se::ContextInfo& native = context();
        const int64_t bar = m_days[4];
        EXPECT_EQ(native.series_values.at("painted_int").at(bar), 3.0);
        EXPECT_NE(native.series_styles.at("painted_int"), 44);
        EXPECT_EQ(native.series_styles.at("painted_text"), 44);
        EXPECT_EQ(native.series_texts.at("painted_text").at(bar), "x");
        EXPECT_EQ(native.account_id, "two");
        EXPECT_EQ(native.account_types, (std::set<std::pair<std::string, std::string>>{{"two", "STOCK"}}))
            << "the one-text form names no type";
    });
}

// Without divtype and skip_paused the first form runs: the context's own dividend type, and a
// code without a bar on the current day keeps its last value. A text divtype, given by place or
// by keyword, takes the second form.
TEST_F(CONTEXT_REGISTRY_TEST, HistoryDataDefaultsToTheFirstForm) {
    const std::string paused = "P" + m_code;
    store(m_code, kDayMs, m_days);
    store(paused, kDayMs, {m_days[0], m_days[1], m_days[2], m_days[3]});
    onWork([&] {
        context().history_universe = {m_code + ".SH", paused + ".SH"};
        context().dividend_type = "back";
    });
    struct Case {
        const char* arguments;
        int dividendCode;
        size_t codes;  // paused days skipped: both codes; kept: the one with a bar on the day
    };
    const Case cases[] = {
        {"2, '1d', 'close'", 2, 2},
        {"2, '1d', 'close', 'front'", 1, 2},
        {"2, '1d', 'close', divtype='follow'", 2, 2},
        {"2, '1d', 'close', divtype=1, skip_paused=False", 1, 1},
        {"2, '1d', 'close', 'front_ratio', False", 3, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eval<size_t>(std::string("len(C.get_history_data(") + c.arguments + "))"), c.codes) << c.arguments;
        ASSERT_FALSE(m_quotes->queriedDividendCodes().empty());
        EXPECT_EQ(m_quotes->queriedDividendCodes().back(), c.dividendCode) << c.arguments;
    }
}

// A time tag past 32 bits with the defaults: the day's close, read from the daily series with no
// dividend adjustment.
TEST_F(CONTEXT_REGISTRY_TEST, ClosePriceDefaultsToTheDailyUnadjustedSeries) {
    store(m_code, kDayMs, m_days);
    EXPECT_EQ(eval<double>("C.get_close_price('SH', '" + m_code + "', " + std::to_string(m_days[2]) + ")"), 12.0);
    const auto requests = onWork<std::map<quoter::TSMetaInfo, int64_t>>([&] { return context().data_requests; });
    EXPECT_EQ(requests.count({"SH", m_code, 3001, kDayMs}), 1u);
}

// An int reaches the cancel by key, a text the cancel by name, even a text of digits.
TEST_F(CONTEXT_REGISTRY_TEST, CancelScheduledRunByKeyOrByName) {
    execInScript(*m_strategy, "import time\nlater = int(time.time() * 1000) + 3600000\n"
                              "key = C.schedule_run(lambda C: None, 1, later, 1, 1000, 'named')\n");
    const int key = eval<int>("key");
    ASSERT_NE(key, 0);
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_FALSE(eval<bool>("C.cancel_scheduled_run(str(key))")) << "no run is named so";
    EXPECT_TRUE(eval<bool>("C.cancel_scheduled_run(key)"));
    EXPECT_FALSE(eval<bool>("C.cancel_scheduled_run(key)"));
    execInScript(*m_strategy, "C.schedule_run(lambda C: None, 1, later, 1, 1000, 'named')");
    EXPECT_TRUE(eval<bool>("C.cancel_scheduled_run('named')"));
    EXPECT_EQ(log.matching("PyTimer named canceled").size(), 1u);
}

}  // namespace
