// The file-access guard's decision, shared by both builds' interceptions: which accesses are
// exempt, the allowed folders, the policy check and the mode.
#include "python/scriptguard.h"
#include "python/scriptguard_detail.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

namespace pyguard {
namespace {

constexpr int kForbidAll = 1;
constexpr int kAllowWrite = 2;
constexpr int kAllowAll = 3;

std::atomic<bool> g_guardOn{false};
std::atomic<bool> g_interceptionInstalled{false};
int g_mode = kAllowAll;
std::vector<std::string> g_allowedFolders;  // written only while the guard is off

std::mutex g_fileCheckLock;
FileCheck g_fileCheck;

bool inFolder(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

bool inAnyFolder(const std::string& path, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(), [&path](const std::string& folder) { return inFolder(path, folder); });
}

// One access, a read or a write, by the policy check and then by the mode.
bool accessAllowed(const std::string& path, bool write) {
    FileCheck check;
    {
        std::lock_guard<std::mutex> lock(g_fileCheckLock);
        check = g_fileCheck;
    }
    if (check) {
        bool allowed = false;
        try {
            allowed = check(path, write);
        } catch (...) {
            allowed = false;
        }
        if (!allowed) return false;
        threadState().refusal.clear();
    }
    return g_mode == kAllowAll || (g_mode == kAllowWrite && write);
}

bool reads(FileUse use) { return use != FileUse::Write; }
bool writes(FileUse use) { return use == FileUse::Write || use == FileUse::ReadWrite; }

}  // namespace

FileUse useOfMode(const std::string& mode) {
    const bool write = mode.find_first_of("+awx") != std::string::npos;
    const bool read = mode.find_first_of("r+") != std::string::npos || !write;
    return write ? (read ? FileUse::ReadWrite : FileUse::Write) : FileUse::Read;
}

FileUse useOfFlags(int flags) {
    const int access = flags & O_ACCMODE;
    const bool write = access != O_RDONLY || (flags & (O_APPEND | O_CREAT | O_TRUNC)) != 0;
    const bool read = access == O_RDONLY || access == O_RDWR;
    return write ? (read ? FileUse::ReadWrite : FileUse::Write) : FileUse::Read;
}

bool installFileGuard(int mode, std::vector<std::string> folders, FileCheck check, std::string& failure) {
    if (!g_interceptionInstalled.exchange(true) && !detail::installFileInterception(failure)) {
        g_interceptionInstalled = false;
        return false;
    }
    g_guardOn = false;
    g_allowedFolders.clear();
    detail::forgetPlaced();
    for (const auto& folder : folders) {
        std::string normalised = normalizeFolder(folder);
        if (!normalised.empty()) g_allowedFolders.push_back(std::move(normalised));
    }
    g_mode = mode;
    {
        std::lock_guard<std::mutex> lock(g_fileCheckLock);
        g_fileCheck = std::move(check);
    }
    // "Allow all" guards nothing: the interception stays in place and lets everything through.
    g_guardOn = mode != kAllowAll;
    return true;
}

bool checkPath(PyObject* path, FileUse use) {
    if (!g_guardOn) return true;
    if (path && PyLong_Check(path)) return true;  // a file descriptor: its open was checked
    ThreadState& state = threadState();
    bool ok = false;
    const std::string text = normalizePath(path, ok);
    if (!ok) {
        state.refusal.clear();
        raiseRefusal();
        return false;
    }
    if (use == FileUse::List && (state.findDepth > 0 || g_mode != kForbidAll)) return true;
    if (use == FileUse::Read && inAnyFolder(text, state.moduleFolders)) return true;
    if (!inAnyFolder(text, g_allowedFolders) &&
        ((reads(use) && !accessAllowed(text, false)) || (writes(use) && !accessAllowed(text, true)))) {
        raiseRefusal();
        return false;
    }
    if (writes(use)) detail::notePlaced(text);
    return true;
}

namespace detail {

bool fileGuardOn() { return g_guardOn; }
int fileGuardMode() { return g_mode; }

LoaderReadScope::LoaderReadScope(PyObject* module) {
    if (!g_guardOn || !module) return;
    PyObject* spec = PyObject_GetAttrString(module, "__spec__");
    // Only a spec with a location has file paths there ("built-in" and "frozen" are no folders).
    PyObject* hasLocation = spec && spec != Py_None ? PyObject_GetAttrString(spec, "has_location") : nullptr;
    const bool located = hasLocation && PyObject_IsTrue(hasLocation) == 1;
    Py_XDECREF(hasLocation);
    std::vector<std::string> files;
    for (const char* attribute : {"origin", "cached"}) {
        PyObject* file = located ? PyObject_GetAttrString(spec, attribute) : nullptr;
        bool ok = false;
        std::string text = normalizePath(file, ok);
        const size_t slash = ok ? text.rfind('/') : std::string::npos;
        if (slash != std::string::npos && slash > 0) {
            // Code not cached yet is compiled from the source. The import system itself makes the
            // cache folder and writes the cached code while the guard watches, so only cached code
            // that is there already can be the script's.
            std::error_code error;
            const bool counts = std::strcmp(attribute, "origin") == 0 || std::filesystem::exists(text, error);
            m_placed = m_placed || (counts && placedByScript(file));
            files.push_back(std::move(text));
        }
        Py_XDECREF(file);
    }
    Py_XDECREF(spec);
    PyErr_Clear();
    std::vector<std::string>& grants = threadState().moduleFolders;
    if (m_placed) m_outerFolders.swap(grants);
    for (const std::string& file : files) grants.push_back(m_placed ? file : file.substr(0, file.rfind('/')));
    m_added = files.size();
}

LoaderReadScope::~LoaderReadScope() {
    std::vector<std::string>& grants = threadState().moduleFolders;
    grants.resize(grants.size() - std::min(m_added, grants.size()));
    if (m_placed) grants.swap(m_outerFolders);
}

}  // namespace detail
}  // namespace pyguard
