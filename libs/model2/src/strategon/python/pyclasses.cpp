#include "python/pyregistrars.h"

namespace se {

void registerPyClasses(pybind11::module_& m) {
    registerContextInfoClass(m);
    registerCAccountDetailClass(m);
    registerCCreditAccountDetailClass(m);
    registerCOrderDetailClass(m);
    registerCDealDetailClass(m);
    registerCPositionDetailClass(m);
    registerCZuOrderTagClass(m);
    registerPythonIOWrapperClass(m);
    registerPassorderArgumentsClass(m);
    registerCTaskDetailClass(m);
    registerCCreditDetailClass(m);
    registerExternalDataFunctions(m);
}

}  // namespace se
