/*
 * Stores lists of stocks as newline-separated files and serves their creation, editing and listing
 * through global hooks. The operations check the names they are given, take the one mutex, and
 * then use the private read and write, which do not lock by themselves. An edit reads the whole
 * list, changes it in memory and writes the whole file back, so the lock must span all three steps
 * or concurrent edits would lose one another's changes.
 */
#include "CustomSectors.h"

#include "exprkit/SectorHooks.h"
#include "utils/FileHelper.h"
#include "utils/StringHelper.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace host {
namespace {

bool plainName(const std::string& name) {
    // The backslash gets a test of its own because POSIX treats it as an ordinary character in a
    // file name.
    return utils::FileHelper::isPlainFileName(name) && name.find('\\') == std::string::npos;
}

// A stock is one line of the sector file.
bool plainStock(const std::string& stock) {
    // The length 3 is needed: without it the string would end at the NUL and that character would
    // not be searched for. A line break inside a stock would make it read back as two.
    return !stock.empty() && stock.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

void CustomSectors::install() {
    // The object must already be owned by a shared_ptr; otherwise shared_from_this throws
    // std::bad_weak_ptr.
    const std::shared_ptr<CustomSectors> self = shared_from_this();
    se::s_createSector = [self](const std::string& name, const std::string&, bool) { return self->createSector(name); };
    se::s_createSectorFolder = [self](const std::string& name, const std::string&, bool) {
        return self->createSectorFolder(name);
    };
    se::s_resetSectorStockList = [self](const std::string& sector, const std::set<std::string>& stocks) {
        return self->resetStocks(sector, stocks);
    };
    se::s_addStockToSector = [self](const std::string& sector, const std::string& stock) {
        return self->addStock(sector, stock);
    };
    se::s_removeStockFromSector = [self](const std::string& sector, const std::string& stock) {
        return self->removeStock(sector, stock);
    };
    se::s_getStockListFromSector = [self](const std::string& sector, std::vector<std::string>& out) {
        return self->stocks(sector, out);
    };
    se::s_getSectorList = [self](const std::string& node, std::vector<std::string>& folders,
                                 std::vector<std::string>& sectors) { return self->list(node, folders, sectors); };
}

void CustomSectors::uninstall() { se::clearSectorHooks(); }

std::string CustomSectors::createSector(const std::string& name) {
    if (!plainName(name)) return std::string();
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> stocks;
    // An existing sector keeps its stocks: only when the read fails is a file written, with an
    // empty list.
    if (read(name, stocks)) return name;
    return write(name, stocks) ? name : std::string();
}

std::string CustomSectors::createSectorFolder(const std::string& name) {
    if (!plainName(name)) return std::string();
    std::lock_guard<std::mutex> lock(m_lock);
    std::error_code failed;
    // A folder that already exists is no error, so asking for it again returns its name too.
    // Missing parents, m_folder included, are made on the way.
    std::filesystem::create_directories(std::filesystem::path(m_folder) / name, failed);
    return failed ? std::string() : name;
}

bool CustomSectors::resetStocks(const std::string& sector, const std::set<std::string>& stocks) {
    // All stocks are checked before anything is written, so one bad stock leaves the file as it
    // was.
    if (!plainName(sector) || !std::all_of(stocks.begin(), stocks.end(), plainStock)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    return write(sector, std::vector<std::string>(stocks.begin(), stocks.end()));
}

bool CustomSectors::addStock(const std::string& sector, const std::string& stock) {
    if (!plainName(sector) || !plainStock(stock)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> stocks;
    // A missing file leaves the list empty, and the stock then becomes its first line.
    read(sector, stocks);
    if (std::find(stocks.begin(), stocks.end(), stock) != stocks.end()) return true;
    stocks.push_back(stock);
    return write(sector, stocks);
}

bool CustomSectors::removeStock(const std::string& sector, const std::string& stock) {
    if (!plainName(sector)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> stocks;
    if (!read(sector, stocks)) return false;
    // Removes every line equal to the stock. If there is none, the same list is written back and
    // the result is still that of the write.
    stocks.erase(std::remove(stocks.begin(), stocks.end(), stock), stocks.end());
    return write(sector, stocks);
}

bool CustomSectors::stocks(const std::string& sector, std::vector<std::string>& out) {
    if (!plainName(sector)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> stocks;
    if (!read(sector, stocks)) return false;
    out.insert(out.end(), stocks.begin(), stocks.end());
    return true;
}

bool CustomSectors::list(const std::string& node, std::vector<std::string>& folders, std::vector<std::string>& sectors) {
    // The empty node must be let through first, since it stands for m_folder itself and is not a
    // plain name.
    if (!node.empty() && !plainName(node)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    std::error_code failed;
    const std::filesystem::path folder = node.empty() ? std::filesystem::path(m_folder) : std::filesystem::path(m_folder) / node;
    if (!std::filesystem::is_directory(folder, failed)) return false;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
        const std::string name = entry.path().filename().string();
        // Both tests follow symbolic links; entries that are neither folders nor regular files are
        // left out.
        if (entry.is_directory(failed)) {
            folders.push_back(name);
        } else if (entry.is_regular_file(failed)) {
            sectors.push_back(name);
        }
    }
    // Directory iteration has no defined order. The sort covers the whole vectors, including names
    // the caller had already put there.
    std::sort(folders.begin(), folders.end());
    std::sort(sectors.begin(), sectors.end());
    return !failed;
}

// Called with m_lock held and a checked name. Appends to stocks, skipping empty lines, and leaves
// it untouched when the file cannot be opened.
bool CustomSectors::read(const std::string& sector, std::vector<std::string>& stocks) {
    std::string content;
    if (!utils::FileHelper::open((std::filesystem::path(m_folder) / sector).string(), content)) return false;
    std::vector<std::string> lines;
    utils::split(lines, content, "\n");
    for (const std::string& line : lines)
        if (!line.empty()) stocks.push_back(line);
    return true;
}

// Called with m_lock held. Stocks A and B become two lines, each ended by a line break; an empty
// list gives an empty file, which still counts as a sector.
bool CustomSectors::write(const std::string& sector, const std::vector<std::string>& stocks) {
    std::error_code failed;
    std::filesystem::create_directories(m_folder, failed);
    std::string content;
    for (const std::string& stock : stocks) content += stock + "\n";
    return !failed && utils::FileHelper::write((std::filesystem::path(m_folder) / sector).string(), content);
}

}  // namespace host
