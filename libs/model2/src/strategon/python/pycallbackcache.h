#pragma once
// The script's switch between trade callbacks and trade caches, and the drains of the seven
// caches. Each resolves the strategy of the context's request id; without one it logs INFO
// "formula instance not found, <id>" and does nothing (the drains return false). The drains
// append every cached entry to result in the cache's order and empty the cache; an empty cache
// gives false with result untouched. "python_work_thread", inside the script's call.
#include <pybind11/pybind11.h>

namespace se {

void setAutoTradeCallback(pybind11::object contextInfo, bool enable);
bool getOrderDetailCallbackCache(pybind11::list& result, pybind11::object contextInfo);
bool getAccountDetailCallbackCache(pybind11::list& result, pybind11::object contextInfo);
bool getDealDetailCallbackCache(pybind11::list& result, pybind11::object contextInfo);
bool getPositionDetailCallbackCache(pybind11::list& result, pybind11::object contextInfo);
bool getOrderErrorCallbackCache(pybind11::list& result, pybind11::object contextInfo);
bool getCreditAccountCallbackCache(pybind11::list& result, pybind11::object contextInfo);
bool getCreditOpVolumeCache(pybind11::list& result, pybind11::object contextInfo);

}  // namespace se
