/*
 * Cuts sector text into lines and then fields, without keeping state. readSectorFile loads a file,
 * lets findSectorLine pick the sector's line and turns its remaining fields into member codes;
 * forEachSectorLine instead passes on whole lines, uncut.
 */
#include "sectorfile.h"

#include "utils/FileHelper.h"
#include "utils/StringHelper.h"

namespace se {
namespace {

std::string memberOf(const std::string& field) {
    std::vector<std::string> parts;
    utils::split(parts, field, ",");
    // "SH,600000,0.5" becomes "600000.SH"; the weight is dropped.
    if (parts.size() >= 3) return parts[1] + "." + parts[0];
    if (parts.size() == 2) return parts[0];
    return std::string();
}

}  // namespace

void readSectorFile(const std::string& path, std::map<std::string, std::vector<std::string>>& sectors,
                    const std::string& sectorName) {
    std::string content;
    std::vector<std::string> fields;
    if (!utils::FileHelper::open(path, content) || !findSectorLine(content, sectorName, fields)) return;
    // Reached only once the line is found, because the lookup creates a missing entry.
    std::vector<std::string>& members = sectors[sectorName];
    for (std::size_t i = 1; i < fields.size(); ++i)
        if (!fields[i].empty()) members.push_back(memberOf(fields[i]));
}

void forEachSectorLine(const std::string& content,
                       const std::function<void(const std::string& name, const std::string& line)>& visit) {
    std::vector<std::string> lines;
    utils::split(lines, content, "\n");
    for (const std::string& line : lines) {
        // Without a ";" find gives npos, and the whole line becomes the name.
        const std::string name = line.substr(0, line.find(';'));
        if (!name.empty()) visit(name, line);
    }
}

bool findSectorLine(const std::string& content, const std::string& sectorName, std::vector<std::string>& fields) {
    std::vector<std::string> lines;
    utils::split(lines, content, "\n");
    for (const std::string& line : lines) {
        utils::split(fields, line, ";");
        if (fields[0] == sectorName) return true;
    }
    // By now fields may hold a line that did not match, so it means something only after true.
    return false;
}

}  // namespace se
