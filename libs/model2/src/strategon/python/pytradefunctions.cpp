// The trading module functions of __main__, in their order of registration; the forms of one name
// are tried in the order they are registered.
#include "python/markethelpers.h"
#include "python/placeorder.h"
#include "python/pyaccountlists.h"
#include "python/pybaskets.h"
#include "python/pyalgopassorder.h"
#include "python/pycallbackcache.h"
#include "python/pycancel.h"
#include "python/pycreditquery.h"
#include "python/pydmawhitelist.h"
#include "python/pygeneralfile.h"
#include "python/pyinstrumenthelpers.h"
#include "python/pyoptioncombination.h"
#include "python/pyorderfunctions.h"
#include "python/pypassorder.h"
#include "python/pyplaceholders.h"
#include "python/pyregistrars.h"
#include "python/pyresultrecords.h"
#include "python/pysmartalgopassorder.h"
#include "python/pyswapincome.h"
#include "python/pyswapstrategies.h"
#include "python/pytaskcontrol.h"
#include "python/pytradedetails.h"
#include "python/tradedefaults.h"

#include <cstdint>
#include <string>

namespace py = pybind11;

namespace se {
namespace {

using Text = const std::string&;
using PassorderWithName = int (*)(int, int, Text, Text, int, double, double, Text, py::object);
using PassorderWithNameAndQuickTrade = int (*)(int, int, Text, Text, int, double, double, Text, int, py::object);
using PassorderFull = int (*)(int, int, Text, Text, int, double, double, Text, int, Text, py::object);
using PassorderWithQuickTrade = int (*)(int, int, Text, Text, int, double, double, int, py::object);
using PassorderPlain = int (*)(int, int, Text, Text, int, double, double, py::object);
using AlgoWithParameters = int (*)(int, int, Text, Text, int, double, double, Text, int, Text, py::dict&, py::object);
using SmartShort = int (*)(int, int, Text, Text, int, double, double, Text, int, Text, Text, double, int, py::object);
using SmartWithWindow = int (*)(int, int, Text, Text, int, double, double, Text, int, Text, Text, double, int, int, Text,
                                Text, py::object);
using SmartWithStopSwitch = int (*)(int, int, Text, Text, int, double, double, Text, int, Text, Text, double, int, int,
                                    Text, Text, int, py::object);
using SmartWithParameters = int (*)(int, int, Text, Text, int, double, double, Text, int, Text, Text, Text, Text,
                                    py::dict&, py::object);
using ReleaseWithCount = bool (*)(Text, Text, int, Text, Text, py::object);
using ReleaseAll = bool (*)(Text, Text, Text, Text, py::object);
using CreditOpVolumeOfCode = void (*)(Text, Text, int, int, double, int64_t, py::object);
using CreditOpVolumeOfList = void (*)(Text, const py::list&, int, int, const py::list&, int64_t, py::object);

}  // namespace

// Fills the module with pybind11 entries; a repeated name chains one more form onto the same
// Python function instead of replacing it. Call it with the interpreter lock held, since it
// creates Python objects from its first line on. A call that fits no form of a name raises
// TypeError in the script. Functions bound here without py::arg take their arguments by position
// only.
void registerPyTradeFunctions(py::module_& m) {
    // One set of Python default values is built up front and handed to the registrars that declare
    // optional arguments. A py::arg default keeps its own reference to the object, so this local
    // may go out of scope when registration ends.
    const TradeDefaults defaults{py::str(""), py::int_(0), py::int_(calendar::kDayMs), py::bool_(true)};
    m.def("get_last_order_id", &getLastOrderId);
    // pybind11 does not see C++ default arguments, so the call with three arguments needs its own
    // entry. The lambda supplies an empty string as the fourth; the number of arguments alone
    // decides between the two forms.
    m.def("get_last_order_id", [](Text accountID, Text accountType, Text dataType) {
        return getLastOrderId(accountID, accountType, dataType, std::string());
    });
    // The same pair as above: the full function with four arguments, then a form with three that
    // fills in the last.
    m.def("get_trade_detail_data", &getTradeDetailData);
    m.def("get_trade_detail_data", [](Text accountID, Text accountType, Text dataType) {
        return getTradeDetailData(accountID, accountType, dataType, std::string());
    });
    m.def("get_debt_contract", &getDebtContract);
    m.def("get_assure_contract", &getAssureContract);
    m.def("get_enable_short_contract", &getEnableShortContract);
    // The cast selects one C++ overload of pypassorder, as its bare name would be ambiguous. The
    // five forms take 9, 10, 11, 9 and 8 arguments. The two with 9 differ in the eighth: a str
    // such as "x" fits PassorderWithName, an int such as 1 fits PassorderWithQuickTrade. The last
    // argument is a plain object that accepts anything, so it never helps to choose.
    m.def("passorder", static_cast<PassorderWithName>(&pypassorder));
    m.def("passorder", static_cast<PassorderWithNameAndQuickTrade>(&pypassorder));
    m.def("passorder", static_cast<PassorderFull>(&pypassorder));
    m.def("passorder", static_cast<PassorderWithQuickTrade>(&pypassorder));
    m.def("passorder", static_cast<PassorderPlain>(&pypassorder));
    // The first five forms repeat the signatures of passorder, so a script can switch between the
    // two names without changing its arguments.
    m.def("algo_passorder", static_cast<PassorderWithName>(&algoPassorder));
    m.def("algo_passorder", static_cast<PassorderWithNameAndQuickTrade>(&algoPassorder));
    m.def("algo_passorder", static_cast<PassorderFull>(&algoPassorder));
    m.def("algo_passorder", static_cast<PassorderWithQuickTrade>(&algoPassorder));
    m.def("algo_passorder", static_cast<PassorderPlain>(&algoPassorder));
    // With 12 arguments this form cannot be confused with the five above. The eleventh must be a
    // real dict; algoPassorder works on the script's own dict object, not on a copy.
    m.def("algo_passorder", static_cast<AlgoWithParameters>(&algoPassorder));
    // The four forms take 14, 17, 18 and 15 arguments, so the count alone picks one. A new form
    // with one of these counts would also have to differ in the type of some argument, or the
    // earlier one would take its calls.
    m.def("smart_algo_passorder", static_cast<SmartShort>(&smartAlgoPypassorder));
    m.def("smart_algo_passorder", static_cast<SmartWithWindow>(&smartAlgoPypassorder));
    m.def("smart_algo_passorder", static_cast<SmartWithStopSwitch>(&smartAlgoPypassorder));
    m.def("smart_algo_passorder", static_cast<SmartWithParameters>(&smartAlgoPypassorder));
    m.def("get_ipo_data", &getIpoData);
    // Called without arguments, the function asks for "ALL".
    m.def("get_ipo_data", [] { return getIpoData("ALL"); });
    m.def("get_new_purchase_limit", &getNewPurchaseLimit);
    m.def("get_DMA_whitelist", &getDMAWhitelist);
    // These three registrars receive the shared defaults; the group order registrar after them
    // gets the module alone.
    registerStockOrderFunctions(m, defaults);
    registerFuturesMarginOrderFunctions(m, defaults);
    registerCreditOrderFunctions(m, defaults);
    registerGroupOrderFunctions(m);
    // Two overloads of placeorder, told apart by the fourth argument, a second text.
    m.def("order", static_cast<int (*)(int, int, Text)>(&placeorder));
    m.def("order", static_cast<int (*)(int, int, Text, Text)>(&placeorder));
    // The short form passes an empty text as the fourth argument of isTypedStock, which is bound
    // in full on the next line.
    m.def("is_typed_stock", [](int typeId, Text market, Text code) { return isTypedStock(typeId, market, code, ""); });
    m.def("is_typed_stock", &isTypedStock);
    m.def("cancel_task", &pyCancelTask);
    m.def("pause_task", &pyPauseTask);
    m.def("resume_task", &pyResumeTask);
    // Both forms take 7 arguments, so types decide: the second and fifth are a text and a number
    // in one form and two lists in the other. Mixing them, say a list with a single number, fits
    // neither form, and a tuple is not accepted as a list.
    m.def("query_credit_opvolume", static_cast<CreditOpVolumeOfCode>(&queryCreditOpVolume));
    m.def("query_credit_opvolume", static_cast<CreditOpVolumeOfList>(&queryCreditOpVolume));
    m.def("get_value_by_order_id", &getValueByOrderId);
    m.def("cancel", &cancel);
    m.def("can_cancel_order", &canCancelOrder);
    m.def("do_order", &pyDoOrder);
    m.def("get_product_net_value", &getProductNetValue);
    m.def("get_result_records", &getResultRecords);
    m.def("get_industry_name_of_stock", &getIndustryNameOfStock);
    m.def("get_trade_curve", &getTradeCurve);
    m.def("is_sector_stock", &isSectorStock);
    m.def("get_amount", &getAmount);
    m.def("get_month", &getMonth);
    registerBondPlaceholders(m);
    m.def("get_fut_class_name", &getFutClassName);
    m.def("get_contract_name", &getContractName);
    registerEdMarketDataFunctions(m, defaults);
    registerInterestAndMarginPlaceholders(m);
    m.def("get_order_callback_cache", &getOrderDetailCallbackCache);
    m.def("get_account_callback_cache", &getAccountDetailCallbackCache);
    m.def("get_deal_callback_cache", &getDealDetailCallbackCache);
    m.def("get_position_callback_cache", &getPositionDetailCallbackCache);
    m.def("get_ordererror_callback_cache", &getOrderErrorCallbackCache);
    m.def("get_credit_account_callback_cache", &getCreditAccountCallbackCache);
    m.def("get_credit_opvolume_cache", &getCreditOpVolumeCache);
    // Naming the arguments lets a script pass them by keyword and leave out enable, which then
    // takes the shared default. Both names are therefore part of what scripts may rely on.
    m.def("set_auto_trade_callback", &setAutoTradeCallback, py::arg("contextInfo"),
          py::arg("enable") = defaults.enable);
    m.def("query_credit_account", &queryCreditAccount);
    m.def("set_basket", &setBasket);
    m.def("get_basket", &getBasket);
    m.def("get_hkt_exchange_rate", &getHktExchangeRate);
    m.def("make_option_combination", &makeOptionCombination);
    // The form with 5 arguments comes first, the one with an int in third place takes 6; the count
    // separates them, so their order does not matter.
    m.def("release_option_combination", static_cast<ReleaseAll>(&releaseOptionCombination));
    m.def("release_option_combination", static_cast<ReleaseWithCount>(&releaseOptionCombination));
    m.def("get_comb_option", &getCombOption);
    m.def("get_option_subject_position", &getOptionSubjectPosition);
    m.def("get_closed_compacts", &getClosedCompacts);
    m.def("get_unclosed_compacts", &getUnclosedCompacts);
    m.def("request_general_file_c", &requestGeneralFile);
    m.def("swap_income", &pySwapIncome);
    m.def("query_swap_income_strategy", &querySwapIncomeStrategy);
    registerBrokerServiceFunctions(m);
}

}  // namespace se
