// The Python class of one buy or sell of a back test: built from its 22 values, read-only, and
// pickled as the tuple of those values in field order.
#include "motorlib/RPCBuyAndSellInfo.h"
#include "python/pyregistrars.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace se {
namespace {

// The number of constructor arguments and of pickled elements; stateOf, fromState and the py::init
// list must all agree with it.
constexpr size_t kStateSize = 22;

// The order is that of the constructor, not that of the attributes below. The reserved fields are
// numbered from one, so reserved7 is state[6]. They are kept in the state although scripts cannot
// read them: 17 attributes and 5 reserved values make up the 22.
py::tuple stateOf(const RPCBuyAndSellInfo& r) {
    return py::make_tuple(r.stockcode, r.open_close, r.trade_price, r.trade_date, r.current_price, r.profit,
                          r.reserved7, r.reserved8, r.reserved9, r.position, r.reserved11, r.reserved12,
                          r.current_weight, r.benefit_weight, r.holding_periods, r.buy_sell_times, r.direction,
                          r.commission, r.trade_balance, r.operate_type, r.market, r.stock_type);
}

RPCBuyAndSellInfo fromState(const py::tuple& state) {
    // Checked before any element is read, so a tuple that is too long is refused as well as one
    // that is too short. Python sees a RuntimeError.
    if (state.size() != kStateSize)
        throw std::runtime_error("Invalid state for RPCBuyAndSellInfo: expected 22 elements");
    // Each cast names the type of the matching constructor argument; an element that does not
    // convert, such as a float for an int, throws instead of being rounded.
    return RPCBuyAndSellInfo(state[0].cast<std::string>(), state[1].cast<int>(), state[2].cast<double>(),
                             state[3].cast<int64_t>(), state[4].cast<double>(), state[5].cast<double>(),
                             state[6].cast<int>(), state[7].cast<double>(), state[8].cast<int>(), state[9].cast<int>(),
                             state[10].cast<int>(), state[11].cast<double>(), state[12].cast<double>(),
                             state[13].cast<double>(), state[14].cast<int>(), state[15].cast<int>(),
                             state[16].cast<int>(), state[17].cast<double>(), state[18].cast<double>(),
                             state[19].cast<int>(), state[20].cast<std::string>(), state[21].cast<std::string>());
}

}  // namespace

void registerRPCBuyAndSellInfoClass(py::module_& m) {
    using R = RPCBuyAndSellInfo;
    // The constructor arguments have no names, so scripts must pass all 22 by position. Pickling
    // goes through stateOf and unpickling through fromState, which builds a new object.
    py::class_<R>(m, "RPCBuyAndSellInfo")
        .def(py::init<std::string, int, double, int64_t, double, double, int, double, int, int, int, double, double,
                      double, int, int, int, double, double, int, std::string, std::string>())
        .def_readonly("market", &R::market)
        .def_readonly("stockcode", &R::stockcode)
        .def_readonly("stock_type", &R::stock_type)
        .def_readonly("open_close", &R::open_close)
        .def_readonly("direction", &R::direction)
        .def_readonly("operate_type", &R::operate_type)
        .def_readonly("trade_price", &R::trade_price)
        .def_readonly("current_price", &R::current_price)
        .def_readonly("profit", &R::profit)
        .def_readonly("commission", &R::commission)
        .def_readonly("trade_balance", &R::trade_balance)
        .def_readonly("position", &R::position)
        .def_readonly("current_weight", &R::current_weight)
        .def_readonly("benefit_weight", &R::benefit_weight)
        .def_readonly("holding_periods", &R::holding_periods)
        .def_readonly("buy_sell_times", &R::buy_sell_times)
        .def_readonly("trade_date", &R::trade_date)
        .def(py::pickle(&stateOf, &fromState));
}

}  // namespace se
