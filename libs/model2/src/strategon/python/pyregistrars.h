#pragma once
// The registrars that make the engine's classes and functions visible to Python. The interpreter
// set-up runs them once per process, on "python_work_thread", into __main__. A Python error leaves
// them as pybind11::error_already_set.
#include <pybind11/pybind11.h>

namespace se {

class ContextInfo;

// Every Python class of the engine, in registration order.
void registerPyClasses(pybind11::module_& m);

// The class ContextInfo, bound to se::ContextInfo: the native context that the script's context
// object wraps. Python never creates one itself.
void registerContextInfoClass(pybind11::module_& m);

// The methods of ContextInfo that read prices and latest ticks through the market-data cache
// (get_close_price, get_full_tick).
void bindContextPriceMethods(pybind11::class_<ContextInfo>& cls);

// The methods of ContextInfo that give an instrument's static data (get_instrumentdetail,
// get_option_detail_data).
void bindContextInstrumentMethods(pybind11::class_<ContextInfo>& cls);

// The methods of ContextInfo that read corporate actions and trading calendars
// (get_divid_factors, get_trading_dates).
void bindContextCalendarMethods(pybind11::class_<ContextInfo>& cls);
// The method of ContextInfo that reads bar values and tick dicts of several stocks (get_market_data).
void bindContextMarketDataMethods(pybind11::class_<ContextInfo>& cls);
// The method of ContextInfo that reads the records the quote source holds of a series (get_local_data).
void bindContextLocalDataMethods(pybind11::class_<ContextInfo>& cls);
// The methods of ContextInfo that read stock lists from files (load_stk_list, load_stk_vol_list).
void bindContextStockListMethods(pybind11::class_<ContextInfo>& cls);
// The methods of ContextInfo that read the universe's history (get_history_data).
void bindContextHistoryMethods(pybind11::class_<ContextInfo>& cls);
// The methods of ContextInfo that read financial statements (get_financial_data).
void bindContextFinancialMethods(pybind11::class_<ContextInfo>& cls);

// The methods of ContextInfo that record the run's settings (set_account, run_time).
void bindContextSettingMethods(pybind11::class_<ContextInfo>& cls);

// The methods of ContextInfo that schedule runs (schedule_run, cancel_scheduled_run).
void bindContextTimerMethods(pybind11::class_<ContextInfo>& cls);

// The methods of ContextInfo that subscribe quotes (subscribe_quote, subscribe_whole_quote,
// unsubscribe_quote) and read the subscribed series (get_market_data2).
void bindContextSubscribeMethods(pybind11::class_<ContextInfo>& cls);

// The drawings of ContextInfo (draw_text, draw_vertline, draw_icon, draw_number) and is_last_bar,
// is_new_bar.
void bindContextDrawingMethods(pybind11::class_<ContextInfo>& cls);

// The questions of ContextInfo about its settings, instruments, indexes, sectors, products and
// back test (get_slippage ... create_sector).
void bindContextQueryMethods(pybind11::class_<ContextInfo>& cls);

// The quote look-ups and stock scorings of ContextInfo (get_last_close ... get_scale_and_rank).
void bindContextLookupMethods(pybind11::class_<ContextInfo>& cls);

// is_suspended_stock and get_turn_over_rate of ContextInfo.
void bindContextSuspensionMethods(pybind11::class_<ContextInfo>& cls);

// The stock-connect data of ContextInfo (get_hkt_statistics, get_hkt_details,
// get_north_finance_change).
void bindContextConnectMethods(pybind11::class_<ContextInfo>& cls);

// The top lists, listing date and buy and sell volumes of ContextInfo (get_longhubang ... get_svol).
void bindContextTopListMethods(pybind11::class_<ContextInfo>& cls);

// The trade record classes, each bound to the record of the same name of the host's library.
void registerCAccountDetailClass(pybind11::module_& m);
void registerCCreditAccountDetailClass(pybind11::module_& m);
void registerCOrderDetailClass(pybind11::module_& m);
void registerCDealDetailClass(pybind11::module_& m);
void registerCPositionDetailClass(pybind11::module_& m);
void registerCZuOrderTagClass(pybind11::module_& m);
void registerPassorderArgumentsClass(pybind11::module_& m);
void registerCTaskDetailClass(pybind11::module_& m);
void registerCCreditDetailClass(pybind11::module_& m);
void registerCStkCompactsClass(pybind11::module_& m);
void registerCStkSubjectsClass(pybind11::module_& m);
void registerCreditSloClasses(pybind11::module_& m);  // CCreditSloEnableAmount, then CCreditSloCode
void registerCLockPositionClass(pybind11::module_& m);
void registerCStkOptCombPositionDetailClass(pybind11::module_& m);
void registerSwapQueryStrategyRespClass(pybind11::module_& m);
void registerStkCompactClasses(pybind11::module_& m);  // CStkClosedCompacts, then CStkUnclosedCompacts
void registerDMAWhitelistInfoClass(pybind11::module_& m);
void registerCPositionStatisticsClass(pybind11::module_& m);  // se::CFuturePositionStatics

// The class RPCBuyAndSellInfo: one buy or sell of a back test, which scripts can also build.
void registerRPCBuyAndSellInfoClass(pybind11::module_& m);

// The fifteen trading-code enumerations, with their values exported into the module.
void registerPyEnums(pybind11::module_& m);

// The module functions that read external data sets (get_external_data_single_number,
// get_external_data_single_string, get_external_data_kline), registered first by registerPyFunctions.
void registerExternalDataFunctions(pybind11::module_& m);

// The class PythonIOWrapper, bound to se::PythonIOWrapper; Python never creates one itself.
void registerPythonIOWrapperClass(pybind11::module_& m);

// The trading module functions (passorder ...), registered after the classes.
void registerPyTradeFunctions(pybind11::module_& m);

// The broker-service module functions (smt_ ..., bank_transfer_in ..., ctp_transfer_future_to_option),
// registered last by registerPyTradeFunctions.
void registerBrokerServiceFunctions(pybind11::module_& m);

// The data and formula module functions (get_external_data_single_number ... call_vba ...
// _synctransactionfromexternal), registered after the trading functions.
void registerPyFunctions(pybind11::module_& m);

}  // namespace se
