/*
 * Passes a script's calls on to the strategy found from its context object. The drains differ only
 * in the Strategon member function they hand to drainOf, which does the lookup and the call. No
 * state is kept here.
 */
#include "python/pycallbackcache.h"

#include "python/owningstrategy.h"
#include "python/strategon.h"

#include <memory>
#include <string>

namespace py = pybind11;

namespace se {
namespace {


// The member pointer selects the cache, so a new drain needs only a one-line wrapper. An empty
// strategy pointer stops at the &&, which keeps the member call from dereferencing null. The local
// shared_ptr holds the strategy until the drain has returned, and result is filled in place
// through the reference.
bool drainOf(bool (Strategon::*drain)(py::list&), py::list& result, const py::object& contextInfo) {
    const std::shared_ptr<Strategon> strategy = contextStrategy(contextInfo);
    return strategy && ((*strategy).*drain)(result);
}

}  // namespace

void setAutoTradeCallback(py::object contextInfo, bool enable) {
    if (const std::shared_ptr<Strategon> strategy = contextStrategy(contextInfo)) strategy->setAutoTradeCallback(enable);
}

bool getOrderDetailCallbackCache(py::list& result, py::object contextInfo) {
    return drainOf(&Strategon::getOrderDetailCallbackCache, result, contextInfo);
}

bool getAccountDetailCallbackCache(py::list& result, py::object contextInfo) {
    return drainOf(&Strategon::getAccountDetailCallbackCache, result, contextInfo);
}

bool getDealDetailCallbackCache(py::list& result, py::object contextInfo) {
    return drainOf(&Strategon::getDealDetailCallbackCache, result, contextInfo);
}

bool getPositionDetailCallbackCache(py::list& result, py::object contextInfo) {
    return drainOf(&Strategon::getPositionDetailCallbackCache, result, contextInfo);
}

bool getOrderErrorCallbackCache(py::list& result, py::object contextInfo) {
    return drainOf(&Strategon::getOrderErrorCallbackCache, result, contextInfo);
}

bool getCreditAccountCallbackCache(py::list& result, py::object contextInfo) {
    return drainOf(&Strategon::getCreditAccountCallbackCache, result, contextInfo);
}

bool getCreditOpVolumeCache(py::list& result, py::object contextInfo) {
    return drainOf(&Strategon::getCreditOpVolumeCache, result, contextInfo);
}

}  // namespace se
