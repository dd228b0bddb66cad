#pragma once
// Sector files of the data directory: one sector per line, fields separated by ";", the sector's
// name first and then its members, each "CODE.MARKET,weight" or "MARKET,CODE,weight".
#include <functional>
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

// Calls visit(name, line) for every line of a sector file's text whose name (the text before its
// first ";") is not empty, in file order; lines are cut at "\n" only.
void forEachSectorLine(const std::string& content,
                       const std::function<void(const std::string& name, const std::string& line)>& visit);

// The fields (cut at ";", empty pieces kept) of the first line of the text named sectorName; false
// when no line is.
bool findSectorLine(const std::string& content, const std::string& sectorName, std::vector<std::string>& fields);

}  // namespace se
