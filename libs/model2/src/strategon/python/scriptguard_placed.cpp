// The paths a script created or changed while the file-access guard watched it: the normalised
// paths of its opens for writing, removals, renames, replaces, links, permission changes and new
// folders, as the guard saw them, and the files its opens for writing reached (device and inode). A
// module whose file, or a folder on the way to it, is among them was placed by the script, and its
// body gets no read grant of its folder.
#include "python/scriptguard_detail.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace pyguard {
namespace detail {
namespace {

// Enough for any script that writes what it means to; past it every module counts as placed, so
// that a script cannot write its way out of the record.
constexpr size_t kMostPaths = 1 << 16;

std::unordered_set<std::string> g_placed;
std::set<FileIdentity> g_placedFiles;
bool g_overflowed = false;

bool placedFile(const std::string& path) {
    struct stat status {};
    return !g_placedFiles.empty() && stat(path.c_str(), &status) == 0 &&
           g_placedFiles.count(fileIdentity(status)) > 0;
}

}  // namespace

void notePlaced(const std::string& path) {
    if (g_placed.size() < kMostPaths)
        g_placed.insert(path);
    else if (!g_placed.count(path))
        g_overflowed = true;
}

void notePlacedIdentity(const struct stat& status) {
    if (g_placedFiles.size() < kMostPaths)
        g_placedFiles.insert(fileIdentity(status));
    else if (!g_placedFiles.count(fileIdentity(status)))
        g_overflowed = true;
}

void forgetPlaced() {
    g_placed.clear();
    g_placedFiles.clear();
    g_overflowed = false;
}

bool placedByScript(PyObject* file) {
    if (g_overflowed) return true;
    if (g_placed.empty() && g_placedFiles.empty()) return false;
    const std::vector<std::string> forms = placementForms(file);
    if (std::any_of(forms.begin(), forms.end(), [](const std::string& form) { return g_placed.count(form) > 0; }))
        return true;
    // The file its path reaches now (stat follows the links itself).
    std::string text;
    return pathText(file, text) && placedFile(text);
}

bool placedPath(const std::string& path) {
    if (g_overflowed) return true;
    if (g_placed.empty()) return false;
    for (size_t end = path.size(); end != std::string::npos && end > 0; end = path.rfind('/', end - 1))
        if (g_placed.count(path.substr(0, end))) return true;
    return false;
}

}  // namespace detail
}  // namespace pyguard
