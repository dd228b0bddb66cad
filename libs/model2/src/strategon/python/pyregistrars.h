#pragma once
// The registrars that make the engine's classes and functions visible to Python. The interpreter
// set-up runs them once per process, on "python_work_thread", into __main__. A Python error leaves
// them as pybind11::error_already_set.
#include <pybind11/pybind11.h>

namespace se {

// Every Python class of the engine, in registration order.
void registerPyClasses(pybind11::module_& m);

// The class ContextInfo, bound to se::ContextInfo: the native context that the script's context
// object wraps. Python never creates one itself.
void registerContextInfoClass(pybind11::module_& m);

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
