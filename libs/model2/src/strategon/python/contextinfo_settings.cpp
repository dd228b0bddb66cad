// The context's settings: what a script states about how its run is to be traded. They are only
// recorded here; the engine and the trading functions read them later.
#include "python/contextinfo.h"
#include "python/pyregistrars.h"
#include "utils/StringHelper.h"

namespace py = pybind11;

namespace se {

void ContextInfo::setAccount(const std::string& accountId, const std::string& accountType) {
    account_id = accountId;
    if (!accountType.empty()) account_types.insert({accountId, utils::toUpper(accountType)});
}

void ContextInfo::runTime(const std::string& funcName, const std::string& period, const std::string& startTime,
                          const std::string& market) {
    run_time_entries.push_back({funcName, period, startTime, market});
}

void bindContextSettingMethods(py::class_<ContextInfo>& cls) {
    cls.def("set_account", &ContextInfo::setAccount, py::arg("accountId"), py::arg("accountType") = std::string());
    cls.def("run_time", &ContextInfo::runTime);
}

}  // namespace se
