// The trading module functions of __main__, in their order of registration; the forms of one name
// are tried in the order they are registered.
#include "python/placeorder.h"
#include "python/pyorderfunctions.h"
#include "python/pypassorder.h"
#include "python/pyregistrars.h"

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
    m.def("passorder", static_cast<PassorderWithName>(&pypassorder));
    m.def("passorder", static_cast<PassorderWithNameAndQuickTrade>(&pypassorder));
    m.def("passorder", static_cast<PassorderFull>(&pypassorder));
    m.def("passorder", static_cast<PassorderWithQuickTrade>(&pypassorder));
    m.def("passorder", static_cast<PassorderPlain>(&pypassorder));
    registerStockOrderFunctions(m);
    registerFuturesMarginOrderFunctions(m);
    registerCreditOrderFunctions(m);
    registerGroupOrderFunctions(m);
    m.def("order", static_cast<int (*)(int, int, Text)>(&placeorder));
    m.def("order", static_cast<int (*)(int, int, Text, Text)>(&placeorder));
}

}  // namespace se
