// The trading, query, data and formula functions registration puts into __main__: their names in
// the order of first registration, the number of forms of each, their signatures and which form a
// call picks.
#include "enginetest.h"
#include "engineloops.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>  // the lists of names and counts

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

// Compares what the started engine holds in Python's __main__ with fixed tables. The tests send
// Python expressions through eval, which runs them inside onWork with the helper functions added
// and returns plain C++ values. Names, order and form counts are checked against the two tables
// above the fixture, and full signatures against a text file in the test data. Calls are judged by
// whether they raise TypeError. Only the check of default objects bypasses eval: it walks
// pybind11's own function records, since object identity does not show in a signature. The engine
// must have started before any of this, which the suite's set-up ensures.
#define TRADE_REGISTRY_TEST KD_ENGINE_SUITE(TradeFunctionRegistry)

namespace {

using NamedCounts = std::vector<std::pair<std::string, int>>;

// Every trading and query name with its number of forms, in the order of first registration.
const NamedCounts kTradeFunctions = {
    {"get_last_order_id", 2}, {"get_trade_detail_data", 2}, {"get_debt_contract", 1}, {"get_assure_contract", 1},
    {"get_enable_short_contract", 1}, {"passorder", 5}, {"algo_passorder", 6}, {"smart_algo_passorder", 4},
    {"get_ipo_data", 2}, {"get_new_purchase_limit", 1}, {"get_DMA_whitelist", 1}, {"order_lots", 3},
    {"order_value", 3}, {"order_percent", 3}, {"order_target_value", 3}, {"order_target_percent", 3},
    {"order_shares", 3}, {"buy_close_tdayfirst", 3}, {"buy_close_ydayfirst", 3}, {"buy_open", 3},
    {"sell_close_tdayfirst", 3}, {"sell_close_ydayfirst", 3}, {"sell_open", 3}, {"margincash_open", 3},
    {"margincash_close", 3}, {"margincash_direct_refund", 1}, {"marginsec_open", 3}, {"marginsec_close", 3},
    {"marginsec_direct_refund", 1}, {"credit_order_shares", 3}, {"credit_order_lots", 3}, {"credit_order_value", 3},
    {"credit_order_percent", 3}, {"credit_order_target_value", 3}, {"credit_order_target_percent", 3},
    {"group_hedge_order_buy_volume", 2}, {"group_hedge_order_buy_weight", 2},
    {"group_hedge_order_buy_available", 2}, {"group_hedge_order_sell_volume", 2},
    {"group_hedge_order_sell_weight", 2}, {"group_hedge_order_sell_available", 2}, {"basket_accgroup_order", 3},
    {"basket_accgroup_credit_order", 3}, {"basket_accgroup_margincash_open", 3},
    {"basket_accgroup_margincash_close", 3}, {"basket_accgroup_marginsec_open", 3},
    {"basket_accgroup_marginsec_close", 3}, {"basket_accgroup_buy_open", 3},
    {"basket_accgroup_sell_close_tdfirst", 3}, {"basket_accgroup_sell_close_ydfirst", 3},
    {"basket_accgroup_sell_open", 3}, {"basket_accgroup_buy_close_tdfirst", 3},
    {"basket_accgroup_buy_close_ydfirst", 3}, {"basket_accgroup_order_weight", 3},
    {"basket_accgroup_credit_order_weight", 3}, {"basket_accgroup_margincash_open_weight", 3},
    {"basket_accgroup_margincash_close_weight", 3}, {"basket_accgroup_marginsec_open_weight", 3},
    {"basket_accgroup_marginsec_close_weight", 3}, {"basket_accgroup_buy_open_weight", 3},
    {"basket_accgroup_sell_close_tdfirst_weight", 3}, {"basket_accgroup_sell_close_ydfirst_weight", 3},
    {"basket_accgroup_sell_open_weight", 3}, {"basket_accgroup_buy_close_tdfirst_weight", 3},
    {"basket_accgroup_buy_close_ydfirst_weight", 3}, {"basket_accgroup_order_accavailable", 3}, {"order", 2},
    {"is_typed_stock", 2}, {"cancel_task", 1}, {"pause_task", 1}, {"resume_task", 1}, {"query_credit_opvolume", 2},
    {"get_value_by_order_id", 1}, {"cancel", 1}, {"can_cancel_order", 1}, {"do_order", 1},
    {"get_product_net_value", 1}, {"get_result_records", 1}, {"get_industry_name_of_stock", 1},
    {"get_trade_curve", 1}, {"is_sector_stock", 1}, {"get_amount", 1}, {"get_month", 1}, {"get_bond_duedate", 1},
    {"get_bond_facevalue", 1}, {"get_bond_payment_frequency", 1}, {"get_bond_coupponrate", 1},
    {"get_bond_paymentdate", 1}, {"get_bond_industry", 1}, {"get_bond_market", 1}, {"get_bond_type", 1},
    {"get_bond_cirulation", 1}, {"get_bond_level", 1}, {"get_bond_is_municipalbond", 1}, {"get_bond_exchcity", 1},
    {"get_bond_issueprice", 1}, {"get_bond_ipodate", 1}, {"get_fut_class_name", 1}, {"get_contract_name", 1},
    {"build_ed_market_data", 1}, {"delete_ed_market_data", 1}, {"calc_bond_interest", 1}, {"get_margin_ratio", 1},
    {"get_order_callback_cache", 1}, {"get_account_callback_cache", 1}, {"get_deal_callback_cache", 1},
    {"get_position_callback_cache", 1}, {"get_ordererror_callback_cache", 1},
    {"get_credit_account_callback_cache", 1}, {"get_credit_opvolume_cache", 1}, {"set_auto_trade_callback", 1},
    {"query_credit_account", 1}, {"set_basket", 1}, {"get_basket", 1}, {"get_hkt_exchange_rate", 1},
    {"make_option_combination", 1}, {"release_option_combination", 2}, {"get_comb_option", 1},
    {"get_option_subject_position", 1}, {"get_closed_compacts", 1}, {"get_unclosed_compacts", 1},
    {"request_general_file_c", 1}, {"swap_income", 1}, {"query_swap_income_strategy", 1}, {"smt_query_quoter", 1},
    {"smt_query_quoter_sync", 1}, {"smt_negotiate_order", 2}, {"smt_bid_order", 1}, {"smt_appointment_order", 1},
    {"smt_batch_appointment_order", 1}, {"smt_appointment_cancel", 1}, {"smt_batch_appointment_cancel", 1},
    {"smt_query_order", 1}, {"smt_query_order_sync", 1}, {"smt_query_compact", 1}, {"smt_query_compact_sync", 1},
    {"smt_compact_renewal", 1}, {"smt_compact_return", 1}, {"bank_transfer_in", 1}, {"bank_transfer_out", 1},
    {"query_bank_info", 1}, {"query_bank_amount", 1}, {"query_bank_transfer_stream", 1},
    {"ctp_transfer_option_to_future", 1}, {"ctp_transfer_future_to_option", 1},
};

// Every data and formula name with its number of forms, in the order of first registration.
const NamedCounts kDataFunctions = {
    {"get_external_data_single_number", 1}, {"get_external_data_single_string", 1}, {"get_external_data_kline", 1},
    {"ext_data", 1}, {"ext_data_rank", 1}, {"ext_data_range", 1}, {"ext_data_rank_range", 1},
    {"get_factor_value", 1}, {"get_factor_rank", 1}, {"call_vba", 6}, {"get_top10_holder", 1},
    {"get_holder_number", 1}, {"turnover_rate", 1}, {"get_etf_info", 1}, {"get_etf_iopv", 1},
    {"get_his_contracts_list", 1}, {"create_sector", 1}, {"create_sector_folder", 1},
    {"reset_sector_stock_list", 1}, {"add_stock_to_sector", 1}, {"remove_stock_from_sector", 1},
    {"get_stock_list_in_sector", 1}, {"get_sector_list", 1}, {"down_history_data", 1},
    {"download_history_data", 1}, {"get_market_time", 1}, {"get_factor_datas", 1},
    {"get_history_index_weight", 1}, {"get_st_status", 1}, {"get_opt_iv", 1}, {"calc_bsm_price", 1},
    {"calc_bsm_iv", 1}, {"save_py_key", 1}, {"get_py_key", 1}, {"get_chip_distribution", 1},
    {"get_winner_chips", 1}, {"get_chips_price", 1}, {"get_smart_algo_param", 1},
    {"_synctransactionfromexternal", 1},
};

// The functions that take credentials: they check their own arguments, so that no TypeError shows
// a value.
const char* const kCredentialFunctions[] = {
    "bank_transfer_in",           "bank_transfer_out",           "query_bank_info",
    "query_bank_amount",          "query_bank_transfer_stream",  "ctp_transfer_option_to_future",
    "ctp_transfer_future_to_option",
};

// Python helpers (after kSignatureHelperSource): forms(f) the number of overloads of a bound
// function; raised_signature(f) the signature that the TypeError of a call without arguments names.
const char* const kRegistryHelpers = R"(
def forms(f):
    return len(signatures(f))
def raised_signature(f):
    try:
        f()
    except TypeError as e:
        return str(e).split('The supported signature is ', 1)[-1]
    return ''
class Other:
    request_id = 'unowned'
    barpos = 0
    time_tick_size = 0
    do_back_test = False
)";

// The fixture has no data members: what the tests share is the running engine and its __main__.
// Evaluation takes place in a copy of that namespace, so the helper definitions do not become
// entries of the real one, whose order is under test.
class TRADE_REGISTRY_TEST : public ::testing::Test {
protected:
    // The expressions look functions up by name in __main__, so the engine has to be up before the
    // first of them is evaluated.
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    // The value of the expression, evaluated in a copy of __main__'s namespace with the helpers.
    template <class T>
    static T eval(const std::string& expression) {
        // The result is cast to T inside the callback, so the Python object is created, converted
        // and released there and only a C++ value comes out. The reference capture is for a
        // callback that finishes before eval returns.
        return onWork<T>([&] {
            // The helper sources share one namespace because forms looks up signatures in its
            // globals at the time it is called; in separate namespaces it would end in a
            // NameError.
            return py::eval(expression, mainNamespaceWith({kRaisedHelperSource, kSignatureHelperSource, kRegistryHelpers}))
                .cast<T>();
        });
    }
};

// The names of the table as __main__ holds them, in its order, with their number of forms.
std::string registeredOf(const NamedCounts& table) {
    // Builds a Python list literal such as ['order',] for a table with one entry; Python accepts
    // the trailing comma. The names go in unescaped, so a table entry must not contain a quote or
    // a backslash.
    std::string names = "[";
    for (const auto& entry : table) names += "'" + entry.first + "',";
    // The import reaches the real __main__ rather than the evaluation copy. A Python dict iterates
    // in insertion order, and assigning to an existing key keeps its place, so a name stays where
    // it was first registered however many forms follow. Names absent from __main__ are simply
    // missing from the result, and names outside the table are filtered out.
    return "[(n, forms(f)) for n, f in vars(__import__('__main__')).items() if n in " + names + "]]";
}

// Comparing whole vectors checks presence, order and form count at once. If passorder had four
// forms instead of five, its pair would differ; if it were missing, every later pair would move up
// by one and the lengths would differ too.
TEST_F(TRADE_REGISTRY_TEST, NamesComeInTheirOrderWithTheirNumberOfForms) {
    EXPECT_EQ(eval<NamedCounts>(registeredOf(kTradeFunctions)), kTradeFunctions);
    // The second table is compared separately, so this says nothing about where the data names lie
    // relative to the trading names; the next test covers that.
    EXPECT_EQ(eval<NamedCounts>(registeredOf(kDataFunctions)), kDataFunctions);
}

// Classes first, then the trading functions, then the data and formula functions.
TEST_F(TRADE_REGISTRY_TEST, TheThreeRegistrarsRunInOrder) {
    // This text ends in the bound method index, and each use appends the call, giving
    // list(...).index('get_last_order_id'). A name that is not in __main__ raises ValueError
    // instead of yielding a position.
    const std::string position = "list(vars(__import__('__main__'))).index";
    // get_last_order_id is the first entry of the trading table, so a class that precedes it
    // precedes all trading functions, given the order checked above.
    EXPECT_LT(eval<int>(position + "('CPositionStatistics')"), eval<int>(position + "('get_last_order_id')"));
    // These are the last trading name and the first data name. With each table's inner order
    // already checked, comparing the two ends is enough to place every trading name before every
    // data name.
    EXPECT_LT(eval<int>(position + "('ctp_transfer_future_to_option')"),
              eval<int>(position + "('get_external_data_single_number')"));
}

// The generated signatures show the parameter types, keywords and defaults of the forms.
TEST_F(TRADE_REGISTRY_TEST, SignaturesShowTypesKeywordsAndDefaults) {
    // The name is a Python expression, so it may be dotted: ContextInfo.get_bar_timetag is looked
    // up through the class, while the signature shows the bare method name and a typed self.
    struct Case {
        const char* name;
        int form;  // from 1
        const char* signature;
    };
    // Parameters that were registered without a keyword are printed by pybind11 as arg0, arg1 and
    // so on; registered keywords appear under their own names, followed by any default. Changing a
    // keyword or a default therefore changes these strings. The samples include a function without
    // parameters, later overloads and methods of a class.
    const Case cases[] = {
        {"order_lots", 1,
         "order_lots(orderCode: str, modelVolume: float, contextInfo: object, accountID: str = '', quckTrade: int = 0) "
         "-> int"},
        {"order_percent", 3,
         "order_percent(orderCode: str, percent: float, priceStyle: str, price: float, contextInfo: object, "
         "accountID: str = '', quckTrade: int = 0) -> int"},
        {"swap_income", 1,
         "swap_income(arg0: int, arg1: int, arg2: str, arg3: str, arg4: int, arg5: float, arg6: float, arg7: str, "
         "arg8: int, arg9: str, arg10: int, arg11: object) -> int"},
        {"get_DMA_whitelist", 1, "get_DMA_whitelist(arg0: str, arg1: str) -> list"},
        {"set_auto_trade_callback", 1, "set_auto_trade_callback(contextInfo: object, enable: bool = True) -> None"},
        {"build_ed_market_data", 1,
         "build_ed_market_data(catalog: str, stockcode: str, timetags: list, values: list, period: int = 86400000) "
         "-> bool"},
        {"group_hedge_order_buy_volume", 2,
         "group_hedge_order_buy_volume(arg0: str, arg1: str, arg2: str, arg3: str, arg4: float, arg5: float, "
         "arg6: object) -> int"},
        {"get_ipo_data", 2, "get_ipo_data() -> dict"},
        {"ContextInfo.get_bar_timetag", 1, "get_bar_timetag(self: __main__.ContextInfo, arg0: int) -> int"},
        {"ContextInfo.get_close_price", 1,
         "get_close_price(self: __main__.ContextInfo, market: str, stockCode: str, realTimetag: int, "
         "period: int = 86400000, dividType: int = 0) -> float"},
    };
    // Form numbers start at 1 and Python lists at 0, so order_percent form 3 is read as
    // signatures(order_percent)[2]. A form number beyond the overloads raises IndexError.
    for (const Case& c : cases)
        EXPECT_EQ(eval<std::string>(std::string("signatures(") + c.name + ")[" + std::to_string(c.form - 1) + "]"),
                  c.signature)
            << c.name << " form " << c.form;
}

// Whether some form takes a call, or none does (TypeError); C is a context that no strategy owns,
// so a form that runs answers without trading.
TEST_F(TRADE_REGISTRY_TEST, CallsPickTheirFormsOrRaise) {
    // Named values for the bool in each row, so that a row reads as its outcome.
    constexpr bool kTaken = false, kTypeError = true;
    // The call text is pasted into the argument list of raised: first the callable, then its
    // positional arguments. Rows with keyword arguments wrap the whole call in a lambda without
    // parameters, which finds C in the enclosing lambda.
    struct Case {
        const char* call;
        bool typeError;
    };
    // Many rows probe integer widths. 2**31 is 2147483648, one more than a 32-bit int holds, so
    // passorder refuses it as its first argument, while query_credit_account takes 2**31 and 2**40
    // and refuses only 2**63, one past the 64-bit maximum. Other rows show that a tuple does not
    // pass for a list, nor a list for a dict, that an int is accepted where a float is declared,
    // and that 3.5 fits neither the text nor the integer form of passorder. The arg1 of a printed
    // signature is no usable keyword.
    const Case cases[] = {
        {"passorder, 1, 2, 'A', 'C', 5, 1.0, 100.0, 's', C", kTaken},
        {"passorder, 1, 2, 'A', 'C', 5, 1.0, 100.0, 1, C", kTaken},
        {"passorder, 1, 2, 'A', 'C', 5, 1.0, 100.0, 3.5, C", kTypeError},
        {"passorder, 2**31, 2, 'A', 'C', 5, 1.0, 100.0, C", kTypeError},
        {"swap_income, 1, 2, 'A', 'C', 5, 1.0, 100.0, 's', 0, 'u', 2**40, C", kTaken},
        {"swap_income, 1, 2, 'A', 'C', 5, 1.0, 100.0, 's', 2**31, 'u', 7, C", kTypeError},
        {"query_credit_account, 'A', 2**40, C", kTaken},
        {"get_bond_coupponrate, 2**40, 'a', 'b'", kTaken},
        {"calc_bond_interest, 'a', 'b', 2**40, 1.0, 2", kTaken},
        {"get_ipo_data", kTaken},
        {"set_auto_trade_callback, C, 0", kTaken},
        {"lambda: order_lots('C', 100.0, C, quckTrade=1)", kTaken},
        {"lambda: order_lots('C', 100.0, C, quickTrade=1)", kTypeError},
        {"margincash_direct_refund, 'C', 100.0, 'LATEST', C", kTypeError},
        {"group_hedge_order_buy_volume, 'a', 'b', 'c', 'd', 1.0, 2.0, 3.0, C", kTypeError},
        {"passorder, 1, 2, 'A', 'C', 5, 1.0, 100.0, C", kTaken},
        {"algo_passorder, 1, 2, 'A', 'C', 5, 1.0, 100.0, 's', 0, 'u', {}, C", kTaken},
        {"algo_passorder, 1, 2, 'A', 'C', 5, 1.0, 100.0, 's', 0, 'u', [], C", kTypeError},
        {"smart_algo_passorder, 1, 2, 'A', 'C', 5, 1.0, 100.0, 's', 0, 'u', 'VWAP', 0.1, 0, C", kTaken},
        {"smart_algo_passorder, 1, 2, 'A', 'C', 5, 1.0, 100.0, 's', 0, 'u', 'VWAP', 0.1, 0, 1, 't', 'u', C", kTaken},
        {"smart_algo_passorder, 1, 2, 'A', 'C', 5, 1.0, 100.0, 's', 0, 'u', 'VWAP', 0.1, 0, 1, 't', 'u', 0, C",
         kTaken},
        {"smart_algo_passorder, 1, 2, 'A', 'C', 5, 1.0, 100.0, 's', 0, 'u', 'VWAP', 't', 'u', {}, C", kTaken},
        {"smart_algo_passorder, 1, 2, 'A', 'C', 5, 1.0, 100.0, 's', 0, 'u', 'VWAP', 0.1, 0, 1, 't', C", kTypeError},
        {"get_last_order_id, 'A', 'STOCK', 'ORDER'", kTaken},
        {"get_trade_detail_data, 'A', 'STOCK', 'ORDER'", kTaken},
        {"query_credit_account, 'A', 2**31, C", kTaken},
        {"query_credit_account, 'A', 2**63, C", kTypeError},
        {"query_credit_opvolume, 'A', 'c', 1, 2, 1.0, 2**31, C", kTaken},
        {"query_credit_opvolume, 'A', ['c'], 1, 2, [1.0], 2**31, C", kTaken},
        {"query_credit_opvolume, 'A', ('c',), 1, 2, [1.0], 7, C", kTypeError},
        {"query_credit_opvolume, 'A', 'c', 2**31, 2, 1.0, 7, C", kTypeError},
        {"build_ed_market_data, 'k', 'c', [1], [2.0]", kTaken},
        {"build_ed_market_data, 'k', 'c', [1], [2.0], 2**31", kTaken},
        {"build_ed_market_data, 'k', 'c', (1,), [2.0]", kTypeError},
        {"delete_ed_market_data, 'c', 2**31", kTaken},
        {"get_bond_coupponrate, 2**31, 'a', 'b'", kTaken},
        {"get_product_net_value, 1.0, C", kTypeError},
        {"set_auto_trade_callback, C", kTaken},
        {"lambda: order_lots('C', 100, C)", kTaken},
        {"lambda: order_lots('C', 100.0, 'LATEST', C)", kTaken},
        {"lambda: order_lots('C', 100.0, C, 'acct')", kTaken},
        {"group_hedge_order_buy_volume, 'a', 'b', 'c', 'd', 1.0, 2.0, C", kTaken},
        {"group_hedge_order_buy_volume, 'a', 'b', 'c', 'd', 1.0, 2.0, 'LATEST', C", kTaken},
        {"order, 1, 2, ''", kTaken},
        {"is_typed_stock, 1, 'SH', '600000'", kTaken},
        {"get_DMA_whitelist, 'A', 'STOCK', 'x'", kTypeError},
        {"lambda: get_DMA_whitelist('A', arg1='STOCK')", kTypeError},
    };
    // A row becomes (lambda C: raised(get_ipo_data) == 'TypeError')(Other()), with a fresh Other
    // for each case. Only the result 'TypeError' counts as refused; any other result of raised
    // counts as taken.
    for (const Case& c : cases)
        EXPECT_EQ(eval<bool>(std::string("(lambda C: raised(") + c.call + ") == 'TypeError')(Other())"), c.typeError)
            << c.call;
}

// The expected signatures of the trading forms, from the data file: one a line, '#' lines are
// comments. The binding library prints 64-bit integers as int; their width shows in the calls
// above, which give 2**31 to int and int64 parameters.
std::vector<std::string> expectedTradeSignatures() {
    // KD_TEST_DATA_DIR is a macro supplied from outside the source, so the location is fixed when
    // the test is built, not by the working directory.
    const std::string path = std::string(KD_TEST_DATA_DIR) + "/trade_signatures.txt";
    std::ifstream in(path);
    // The ASSERT macros return without a value and cannot be used in a function that returns one.
    // A file that does not open is recorded as a failure and the function goes on to return an
    // empty list.
    EXPECT_TRUE(in.is_open()) << path;
    std::vector<std::string> lines;
    // The word boundaries confine the match to the whole word int64, so a longer identifier that
    // contains it stays as it is.
    const std::regex int64Word("\\bint64\\b");
    // Only a '#' in the first column marks a comment. In the lines that are kept every int64 is
    // rewritten, so "period: int64 = 86400000" becomes "period: int = 86400000", which is how the
    // docstrings print it. The file's order is preserved, because later comparisons go index by
    // index.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(std::regex_replace(line, int64Word, "int"));
    return lines;
}

// Takes the text before the first parenthesis: "get_ipo_data() -> dict" gives "get_ipo_data".
// Without a parenthesis find returns npos and the whole text is the name.
std::string nameOf(const std::string& signature) { return signature.substr(0, signature.find('(')); }

// "<name> form <n>" of the i-th line: n counts the name's lines up to it.
std::string formOf(const std::vector<std::string>& signatures, size_t i) {
    // The index must lie within the list, since it is read without a check.
    const std::string name = nameOf(signatures[i]);
    int form = 0;
    for (size_t j = 0; j <= i; ++j) form += nameOf(signatures[j]) == name ? 1 : 0;
    return name + " form " + std::to_string(form);
}

// Every form of every trading and query name, in __main__'s order of names and each name's order of
// forms, shows the signature of the table.
TEST_F(TRADE_REGISTRY_TEST, EveryTradingFormShowsItsSignature) {
    // The file decides which names are looked at: functions in __main__ that it does not list are
    // not compared here.
    const std::vector<std::string> expected = expectedTradeSignatures();
    std::string names = "{";
    // The names form a Python set literal, because a name with several forms occurs on several
    // lines and the set drops the repeats. The closing brace is added in the expression below.
    for (const std::string& line : expected) names += "'" + nameOf(line) + "',";
    // The two loops flatten the result to one entry for each overload, names in __main__ order and
    // forms in the order signatures gives them, which is the layout of the expected list.
    const auto actual = eval<std::vector<std::string>>(
        "[s for n, f in vars(__import__('__main__')).items() if n in " + names + "} for s in signatures(f)]");
    // Running to the longer length exposes a surplus at the end of either list: with 10 expected
    // and 11 actual lines that otherwise agree, index 10 is reported with "(none)" as expected.
    for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        if (i < expected.size() && i < actual.size() && expected[i] == actual[i]) continue;
        // The name comes from the expected list while it reaches this far, otherwise from the
        // actual one, so formOf is given an index that exists.
        ADD_FAILURE() << "first differing overload: " << formOf(i < expected.size() ? expected : actual, i)
                      << "\n  expected: " << (i < expected.size() ? expected[i] : "(none)")
                      << "\n  actual:   " << (i < actual.size() ? actual[i] : "(none)");
        // One missing or extra form shifts everything after it, so further differences would only
        // repeat the first.
        break;
    }
}

// A function that checks its own arguments documents the signature of the table, as the generated
// docstrings do, and names it in its TypeError.
TEST_F(TRADE_REGISTRY_TEST, CredentialFunctionsShowTheSignatureOfTheTable) {
    // These functions check their arguments themselves, so their documentation and error text are
    // compared with the table separately.
    const std::vector<std::string> expected = expectedTradeSignatures();
    for (const char* name : kCredentialFunctions) {
        const auto line = std::find_if(expected.begin(), expected.end(),
                                       [name](const std::string& signature) { return nameOf(signature) == name; });
        // A fatal check, because the iterator is dereferenced just below. The search takes the
        // first line with the name.
        ASSERT_NE(line, expected.end()) << name;
        // Only the first docstring line has to match, so more text may follow it.
        EXPECT_EQ(eval<std::string>(std::string(name) + ".__doc__.splitlines()[0]"), *line);
        // raised_signature calls the function with no arguments and returns what follows "The
        // supported signature is " in the TypeError. If nothing is raised it returns an empty
        // text, and if the phrase is missing it returns the whole message; neither equals the
        // table line.
        EXPECT_EQ(eval<std::string>(std::string("raised_signature(") + name + ")"), *line);
    }
}

// The default object of the keyword in each form of the names (null where a form lacks it), as
// the binding library recorded it at registration.
std::set<PyObject*> defaultObjectsOf(const std::vector<std::string>& names, const char* keyword) {
    // All Python access stays inside the callback. The pointers that come out are not owned
    // references and serve only as identities to count and compare; they must not be dereferenced.
    return onWork<std::set<PyObject*>>([&] {
        // A set, so forms that share a default add one entry between them.
        std::set<PyObject*> objects;
        const py::module_ main = py::module_::import("__main__");
        for (const std::string& name : names) {
            const py::object function = main.attr(name.c_str());
            // pybind11 keeps the function record in a capsule that is the self object of the
            // PyCFunction. PyCFunction_GET_SELF returns a borrowed reference, hence
            // reinterpret_borrow; stealing it would release a reference that is not held here.
            const auto capsule = py::reinterpret_borrow<py::capsule>(PyCFunction_GET_SELF(function.ptr()));
            // The overloads of one name are a linked list of records, so following next visits
            // each form once. This relies on pybind11's internal layout and has to be rechecked
            // when the library changes.
            for (auto* form = capsule.get_pointer<py::detail::function_record>(); form; form = form->next) {
                // Reset for each form, so a form without the keyword contributes a null instead of
                // the previous form's object.
                PyObject* object = nullptr;
                // The name is tested before it is turned into a std::string, which must not be
                // built from a null pointer. A keyword without a default also leaves null here.
                for (const auto& argument : form->args)
                    if (argument.name && std::string(argument.name) == keyword) object = argument.value.ptr();
                objects.insert(object);
            }
        }
        return objects;
    });
}

// Each default is one object, made at registration and shared by every form that names it.
TEST_F(TRADE_REGISTRY_TEST, EachDefaultIsOneObjectSharedByItsForms) {
    // These names share both keywords, accountID and quckTrade, so one list serves two rows.
    const std::vector<std::string> orderHelpers = {
        "order_lots", "order_value", "order_percent", "order_target_value", "order_target_percent", "order_shares",
        "buy_close_tdayfirst", "buy_close_ydayfirst", "buy_open", "sell_close_tdayfirst", "sell_close_ydayfirst",
        "sell_open", "margincash_open", "margincash_close", "margincash_direct_refund", "marginsec_open",
        "marginsec_close", "marginsec_direct_refund", "credit_order_shares", "credit_order_lots",
        "credit_order_value", "credit_order_percent", "credit_order_target_value", "credit_order_target_percent"};
    // Each row gathers the forms of all its names into one set, so sharing is checked across
    // functions and not just within one. The period row is the most telling: 86400000 lies outside
    // CPython's cache of small integers, so equal values made separately would be different
    // objects.
    const struct {
        std::vector<std::string> names;
        const char* keyword;
    } cases[] = {
        {orderHelpers, "accountID"},
        {orderHelpers, "quckTrade"},
        {{"build_ed_market_data", "delete_ed_market_data"}, "period"},
        {{"set_auto_trade_callback"}, "enable"},
    };
    for (const auto& c : cases) {
        const std::set<PyObject*> objects = defaultObjectsOf(c.names, c.keyword);
        // One entry means that all forms of all names in the row gave the same pointer.
        EXPECT_EQ(objects.size(), 1u) << c.keyword;
        // Needed beside the size check: if no form had the keyword, the set would hold just the
        // null and its size would still be 1.
        EXPECT_EQ(objects.count(nullptr), 0u) << c.keyword;
    }
}

}  // namespace
