/*
 * Registers the script-visible classes and enums by running one registrar after another on the
 * same module.
 */
#include "python/pyregistrars.h"

namespace se {

// pybind11 throws when a C++ type is registered twice in a module, so call each registrar once. A
// base class, or a type used as a default argument, must be registered before whatever uses it.
void registerPyClasses(pybind11::module_& m) {
    registerContextInfoClass(m);
    registerRPCBuyAndSellInfoClass(m);
    registerCAccountDetailClass(m);
    registerCCreditAccountDetailClass(m);
    registerCOrderDetailClass(m);
    registerCDealDetailClass(m);
    registerCPositionDetailClass(m);
    registerCZuOrderTagClass(m);
    registerPythonIOWrapperClass(m);
    registerPyEnums(m);
    registerCStkCompactsClass(m);
    registerCStkSubjectsClass(m);
    registerCreditSloClasses(m);
    registerPassorderArgumentsClass(m);
    registerCTaskDetailClass(m);
    registerCCreditDetailClass(m);
    registerCLockPositionClass(m);
    registerCStkOptCombPositionDetailClass(m);
    registerSwapQueryStrategyRespClass(m);
    registerStkCompactClasses(m);
    registerDMAWhitelistInfoClass(m);
    registerCPositionStatisticsClass(m);
}

}  // namespace se
