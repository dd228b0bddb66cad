/*
 * Copies the commander's white list for an account into a Python list.
 */
#include "python/pydmawhitelist.h"

#include "enginelog.h"
#include "python/pyfunctab.h"
#include "utils/Log.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>

namespace py = pybind11;

namespace se {

py::list getDMAWhitelist(const std::string& accountID, const std::string& accountType) {
    py::list result;
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    if (!commander) return result;
    std::map<std::string, boost::shared_ptr<DMAWhitelistInfo>> whitelist;
    if (!commander->getDMAWhitelistInfo(accountID, accountType, whitelist)) {
        KD_LOG_WARN(engineLogger(), "[get_DMA_whitelist] query failed, account {}", accountID);
        return result;
    }
    // Empty entries are skipped. The temporary copy becomes the Python object's own record, so a
    // script that changes or keeps it does not touch the one held through the shared pointer.
    for (const auto& entry : whitelist)
        if (entry.second) result.append(py::cast(DMAWhitelistInfo(*entry.second)));
    return result;
}

}  // namespace se
