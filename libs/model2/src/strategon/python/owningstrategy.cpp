/*
 * Resolves a request id, given directly or read from a script's context, to its running strategy
 * through the process-wide formula manager.
 */
#include "python/owningstrategy.h"

#include "enginelog.h"
#include "motorlib/FormulaManager.h"
#include "python/strategon.h"
#include "utils/Log.h"
#include "utils/Singleton.h"

namespace se {

std::shared_ptr<Strategon> owningStrategy(const std::string& requestId) {
    // The cast yields an empty pointer both for a missing formula and for one of another type.
    return std::dynamic_pointer_cast<Strategon>(utils::CSingletonT<FormulaManager>::instance()->getFormula(requestId));
}

std::shared_ptr<Strategon> contextStrategy(const pybind11::object& contextInfo) {
    const std::string requestId = contextInfo.attr("request_id").cast<std::string>();
    std::shared_ptr<Strategon> strategy = owningStrategy(requestId);
    if (!strategy) KD_LOG_INFO(engineLogger(), "formula instance not found, {}", requestId);
    return strategy;
}

}  // namespace se
