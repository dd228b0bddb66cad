/*
 * Builds the sector data paths from an edition and looks up member files beneath them. A lookup
 * checks the name, then walks the sector folder and its Temple subfolder, taking from each the
 * first candidate that opens. The walk receives file-system errors as error codes, and nothing is
 * cached, so each lookup reads the disk again.
 */
#include "sectordata.h"

#include "datadirs.h"
#include "utils/FileHelper.h"

#include <filesystem>
#include <system_error>

namespace se {
namespace {

// The text of the first candidate of the walked folder that can be read; "" when none can, or the
// walk meets a file-system error first.
std::string readFirstCandidate(const std::string& sectors, const std::string& walked, const std::string& name) {
    std::error_code failure;
    if (!std::filesystem::is_directory(walked, failure)) return std::string();
    bool directTried = false;  // <sector folder>/<name>, the candidate of every file entry
    std::filesystem::directory_iterator entries(walked, failure);
    for (const std::filesystem::directory_iterator end; !failure && entries != end; entries.increment(failure)) {
        // Kept apart from failure, so an entry whose type cannot be read is skipped while the walk
        // goes on.
        std::error_code unreadable;
        std::string candidate;
        if (entries->is_regular_file(unreadable)) {
            // File entries all lead to the same path, so one attempt is enough. In the walk of
            // Temple that path still lies in the sector folder itself.
            if (directTried) continue;
            directTried = true;
            candidate = sectors + "/" + name;
        } else if (entries->is_directory(unreadable)) {
            candidate = entries->path().string() + "/" + name;
        } else {
            continue;
        }
        std::string text;
        if (utils::FileHelper::open(candidate, text)) return text;
    }
    return std::string();
}

}  // namespace

std::string sectorDataRoot(const std::string& edition) {
    return edition == "hov" ? getInstallRoot() : getUserDataDir();
}

std::string weightFolder(const std::string& root) { return root + "/datadir/Weight"; }

std::string sectorFolder(const std::string& root) { return root + "/datadir/Sector"; }

bool isPlainFileName(const std::string& name) { return utils::FileHelper::isPlainFileName(name); }

std::string readSectorMemberFile(const std::string& root, const std::string& name, bool weightedOnly) {
    if (!isPlainFileName(name)) return std::string();
    const std::string sectors = sectorFolder(root);
    for (const std::string& walked : {sectors, sectors + "/Temple"}) {
        std::string text = readFirstCandidate(sectors, walked, name);
        // A text turned down here sends the search on to Temple, not to further candidates of the
        // same folder.
        if (!text.empty() && (!weightedOnly || hasMemberWeights(text))) return text;
    }
    return std::string();
}

bool hasMemberWeights(const std::string& text) { return text.find('|') != std::string::npos; }

bool splitWeightedItem(const std::string& item, std::string& code, std::string& weight) {
    const std::size_t bar = item.find('|');
    // Searched from the end because the weight may hold a dot: in "600000|0.5.SH" the bar is at 6
    // and this dot at 10, so the weight is the three characters from 7.
    const std::size_t dot = item.rfind('.');
    if (bar == std::string::npos || dot == std::string::npos || dot < bar) return false;
    code = item.substr(0, bar) + item.substr(dot);
    weight = item.substr(bar + 1, dot - bar - 1);
    return true;
}

}  // namespace se
