// The trading module functions of __main__, in their order of registration; the forms of one name
// are tried in the order they are registered.
#include "python/pycancel.h"
#include "python/pypassorder.h"
#include "python/pyregistrars.h"
#include "python/pytaskcontrol.h"
#include "python/pytradedetails.h"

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

}  // namespace

void registerPyTradeFunctions(py::module_& m) {
    m.def("get_last_order_id", &getLastOrderId);
    m.def("get_last_order_id", [](Text accountID, Text accountType, Text dataType) {
        return getLastOrderId(accountID, accountType, dataType, std::string());
    });
    m.def("get_trade_detail_data", &getTradeDetailData);
    m.def("get_trade_detail_data", [](Text accountID, Text accountType, Text dataType) {
        return getTradeDetailData(accountID, accountType, dataType, std::string());
    });
    m.def("passorder", static_cast<PassorderWithName>(&pypassorder));
    m.def("passorder", static_cast<PassorderWithNameAndQuickTrade>(&pypassorder));
    m.def("passorder", static_cast<PassorderFull>(&pypassorder));
    m.def("passorder", static_cast<PassorderWithQuickTrade>(&pypassorder));
    m.def("passorder", static_cast<PassorderPlain>(&pypassorder));
    m.def("cancel_task", &pyCancelTask);
    m.def("pause_task", &pyPauseTask);
    m.def("resume_task", &pyResumeTask);
    m.def("get_value_by_order_id", &getValueByOrderId);
    m.def("cancel", &cancel);
    m.def("can_cancel_order", &canCancelOrder);
    m.def("do_order", &pyDoOrder);
}

}  // namespace se
