#pragma once
// Sector files of the data directory: one sector per line, fields separated by ";", the sector's
// name first and then its members, each "CODE.MARKET,weight" or "MARKET,CODE,weight".
#include <map>
#include <string>
#include <vector>

namespace se {

// Appends the members of the first line named sectorName (byte for byte) to sectors[sectorName],
// creating the list when absent and keeping what it holds. A member of three or more parts
// becomes "CODE.MARKET" from its second and first, one of two parts its first, a lone part the
// empty text; empty fields are skipped. Lines are cut at "\n" only (a "\r" stays in the line).
// An unreadable file, or one without that sector, changes nothing.
void readSectorFile(const std::string& path, std::map<std::string, std::vector<std::string>>& sectors,
                    const std::string& sectorName);

}  // namespace se
