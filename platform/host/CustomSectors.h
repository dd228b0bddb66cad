#pragma once
// The host's custom sectors, kept as text files in one folder: a sector is a file named like it
// holding its stocks one a line, a sector folder a folder. install() puts its operations into the
// formula library's sector hooks (exprkit/SectorHooks.h), which strategies reach through the
// sector functions. A name that is not a plain file name (empty, ".", "..", or with "/", "\" or
// NUL) is refused: "" or false. Any thread, under the object's lock.
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace host {

class CustomSectors : public std::enable_shared_from_this<CustomSectors> {
public:
    // The folder is created when a sector is first written.
    explicit CustomSectors(std::string folder) : m_folder(std::move(folder)) {}

    // Installs the hooks, which keep this object alive; uninstall() clears them.
    void install();
    static void uninstall();

    // The sector's name once its file exists; "" when refused.
    std::string createSector(const std::string& name);
    std::string createSectorFolder(const std::string& name);
    // The sector then holds exactly these stocks (the file is created when missing).
    bool resetStocks(const std::string& sector, const std::set<std::string>& stocks);
    // Appends the stock unless the sector holds it (the file is created when missing).
    bool addStock(const std::string& sector, const std::string& stock);
    // False when the sector does not exist.
    bool removeStock(const std::string& sector, const std::string& stock);
    // Appends the sector's stocks in file order; false when it does not exist.
    bool stocks(const std::string& sector, std::vector<std::string>& out);
    // The folders and sectors of the node ("" the top), each ascending; false for an unknown node.
    bool list(const std::string& node, std::vector<std::string>& folders, std::vector<std::string>& sectors);

private:
    bool read(const std::string& sector, std::vector<std::string>& stocks);
    bool write(const std::string& sector, const std::vector<std::string>& stocks);

    const std::string m_folder;
    std::mutex m_lock;
};

}  // namespace host
