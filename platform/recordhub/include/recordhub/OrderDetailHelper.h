#pragma once
// Whether an order is final, and its one-line log text.
#include "corerecs/TradePushes.h"
#include "orderrecs/OrderInfo.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace kdservice {

class COrderDetailHelper {
public:
    // A task's order is final once its m_dCompleteTime is set (not 0). An empty pointer is not.
    static bool completed(const boost::shared_ptr<COrderInfo>& order);
    // A pushed order state is final in the states 53 (partly cancelled), 54 (cancelled), 56
    // (filled) and 57 (junk). An empty pointer is not.
    static bool completed(const boost::shared_ptr<COrderDetailV2>& order);
    // "[<account log key>] [<market><code>] op = .., price = .., volume = .., dealt = ..,
    // brokerPriceType = .., orderNumber = .., error = <id> <message>"; "" for an empty pointer.
    static std::string getLogString(const boost::shared_ptr<COrderInfo>& order);
};

}  // namespace kdservice
