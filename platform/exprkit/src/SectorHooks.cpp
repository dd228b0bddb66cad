/*
 * Defines the seven hook objects and the function that empties them again. They are plain globals
 * without a lock, so installing or clearing one must not overlap with a call through it.
 */
#include "exprkit/SectorHooks.h"

namespace se {

boost::function<std::string(const std::string&, const std::string&, bool)> s_createSector;
boost::function<std::string(const std::string&, const std::string&, bool)> s_createSectorFolder;
boost::function<bool(const std::string&, const std::set<std::string>&)> s_resetSectorStockList;
boost::function<bool(const std::string&, const std::string&)> s_addStockToSector;
boost::function<bool(const std::string&, const std::string&)> s_removeStockFromSector;
boost::function<bool(const std::string&, std::vector<std::string>&)> s_getStockListFromSector;
boost::function<bool(const std::string&, std::vector<std::string>&, std::vector<std::string>&)> s_getSectorList;

// Also destroys the installed callables with whatever they captured; calling an emptied hook
// throws boost::bad_function_call.
void clearSectorHooks() {
    s_createSector.clear();
    s_createSectorFolder.clear();
    s_resetSectorStockList.clear();
    s_addStockToSector.clear();
    s_removeStockFromSector.clear();
    s_getStockListFromSector.clear();
    s_getSectorList.clear();
}

}  // namespace se
