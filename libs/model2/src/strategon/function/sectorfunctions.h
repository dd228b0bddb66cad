#pragma once
// The module functions of sectors: the custom sectors the host keeps through the formula
// library's hooks (create_sector ... get_sector_list) and the stock lists of any sector
// (get_stock_list_in_sector). Without a hook they answer "", False or [] and do nothing.
// "python_work_thread", holding the interpreter lock.
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace se {

std::string createSector(const std::string& name, const std::string& parent, bool flag);
std::string createSectorFolder(const std::string& name, const std::string& parent, bool flag);
// The stocks go to the hook once each, ascending.
bool resetSectorStockList(const std::string& sector, const std::vector<std::string>& stocks);
bool addStockToSector(const std::string& sector, const std::string& stock);
bool removeStockFromSector(const std::string& sector, const std::string& stock);
// The host's list of the sector; else, for "CODE.MARKET" of an instrument, the members of the
// sector named like it (an index's members); else, for a market, its instruments as
// "code.MARKET". Sorted ascending.
std::vector<std::string> getStockListInSector(const std::string& sector);
// [folders, sectors] of the node from the host; [] without the hook.
pybind11::list getSectorList(const std::string& node);

}  // namespace se
