#pragma once
// The formula library's custom-sector hooks: the host installs them to keep the sectors a
// strategy creates and fills; each is empty until then. Set them before strategies run.
#include <boost/function.hpp>

#include <set>
#include <string>
#include <vector>

namespace se {

// (name, parent, flag) -> the created sector's name, "" when refused.
extern boost::function<std::string(const std::string&, const std::string&, bool)> s_createSector;
extern boost::function<std::string(const std::string&, const std::string&, bool)> s_createSectorFolder;
// (sector, stocks) -> whether the sector now holds exactly these stocks.
extern boost::function<bool(const std::string&, const std::set<std::string>&)> s_resetSectorStockList;
// (sector, stock) -> whether the change was made.
extern boost::function<bool(const std::string&, const std::string&)> s_addStockToSector;
extern boost::function<bool(const std::string&, const std::string&)> s_removeStockFromSector;
// (sector, stocks out) -> whether the sector is known; its stocks are appended.
extern boost::function<bool(const std::string&, std::vector<std::string>&)> s_getStockListFromSector;
// (node, folders out, sectors out) -> whether the node is known.
extern boost::function<bool(const std::string&, std::vector<std::string>&, std::vector<std::string>&)> s_getSectorList;

// Empties all seven hooks.
void clearSectorHooks();

}  // namespace se
