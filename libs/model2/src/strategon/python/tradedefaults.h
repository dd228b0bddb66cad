#pragma once
// The default objects of the trading functions' named parameters. registerPyTradeFunctions makes
// each once and every form that names the parameter shares it, for the life of the interpreter.
#include <pybind11/pybind11.h>

namespace se {

struct TradeDefaults {
    pybind11::object accountID;  // '': every form of the order helpers
    pybind11::object quckTrade;  // 0: every form of the order helpers
    pybind11::object period;     // 86400000, one day in milliseconds: build_ed_market_data, delete_ed_market_data
    pybind11::object enable;     // True: set_auto_trade_callback
};

}  // namespace se
