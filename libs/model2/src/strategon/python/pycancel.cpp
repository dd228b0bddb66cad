/*
 * Checks, cancels and arms orders for a running script. The context reaches the code in two ways:
 * getTradeCommander finds it on the Python stack, while cancel and pyDoOrder also read request_id
 * from the object passed to them. A cancel first tries the run's back test and only then passes
 * the strategy checks to reach the commander.
 */
#include "python/pycancel.h"

#include "enginelog.h"
#include "python/owningstrategy.h"
#include "python/pyfunctab.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>

namespace py = pybind11;

namespace se {
namespace {

// 52 passes, 53 and 54 do not, 55 does; 0 and negative values are refused.
bool isCancellable(int status) { return (status >= 1 && status <= 52) || status == 55; }

bool cancelAt(const std::shared_ptr<TradeCommander>& commander, const std::string& orderId,
              const std::string& accountID, const std::string& accountType) {
    return commander && commander->cancel(accountID, accountType, orderId);
}

}  // namespace

bool canCancelOrder(const std::string& orderId, const std::string& accountID, const std::string& accountType) {
    std::map<std::string, boost::shared_ptr<COrderDetail>> orders;
    // Without a commander the map stays empty and the answer is false. The loop compares
    // m_strOrderSysID rather than the map key, and skips empty entries.
    if (const std::shared_ptr<TradeCommander> commander = getTradeCommander())
        commander->getOrderDetail(accountID, accountType, orders);
    for (const auto& entry : orders)
        if (entry.second && entry.second->m_strOrderSysID == orderId && isCancellable(entry.second->m_nOrderStatus))
            return true;
    return false;
}

bool cancel(const std::string& orderId, const std::string& accountID, const std::string& accountType,
            py::object contextInfo) {
    const auto requestId = contextInfo.attr("request_id").cast<std::string>();
    KD_LOG_INFO(engineLogger(), "[PYTHON CANCELORDER] cp, orderId:{}, accID:{}, accType:{}, reqID:{}", orderId,
                accountID, accountType, requestId);
    if (contextInfo.attr("do_back_test").cast<bool>()) {
        const std::shared_ptr<TradeCommander> commander = getTradeCommander();
        // do_back_test alone is not enough. getTradeCommander falls back to the host's commander
        // when no back test is registered, and then this comparison fails and the strategy checks
        // below apply.
        if (commander && commander == PythonCacheData::instance()->getBackTest(requestId))
            return commander->cancel(accountID, accountType, orderId);
    }
    const std::shared_ptr<Strategon> strategy = owningStrategy(requestId);
    if (!strategy || !strategy->isRequested()) return false;
    return cancelAt(getTradeCommander(), orderId, accountID, accountType);
}

void pyDoOrder(py::object contextInfo) {
    if (const std::shared_ptr<Strategon> strategy = owningStrategy(contextInfo.attr("request_id").cast<std::string>()))
        strategy->armConditionOrder();
}

}  // namespace se
