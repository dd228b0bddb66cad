// The file-access guard's decision, shared by both builds' interceptions: which accesses are
// exempt, the allowed folders, the policy check and the mode.
#include "python/scriptguard.h"
#include "python/scriptguard_detail.h"

#include <fcntl.h>

#include <climits>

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

bool inAnyFolder(const std::string& path, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(),
                       [&path](const std::string& folder) { return detail::inFolder(path, folder); });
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

}  // namespace

namespace detail {

bool inFolder(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

}  // namespace detail

FileUse useOfMode(const std::string& mode) {
    const bool write = mode.find_first_of("+awx") != std::string::npos;
    const bool read = mode.find_first_of("r+") != std::string::npos || !write;
    return write ? (read ? FileUse::ReadWrite : FileUse::Write) : FileUse::Read;
}

FileUse useOfFlags(int flags) {
    // A handle for look-ups ignores the access mode and every flag that would write: it reads the
    // path, as it can lead to any file below a folder.
    if (flags & O_PATH) return FileUse::Read;
    const int access = flags & O_ACCMODE;
    const bool write = access != O_RDONLY || (flags & (O_APPEND | O_CREAT | O_TRUNC)) != 0;
    const bool read = access == O_RDONLY || access == O_RDWR;
    return write ? (read ? FileUse::ReadWrite : FileUse::Write) : FileUse::Read;
}

bool installFileGuard(int mode, std::vector<std::string> folders, FileCheck check, std::string& failure) {
    if (!g_interceptionInstalled.exchange(true) &&
        (!detail::installFileInterception(failure) || !detail::watchDescriptorUsers(failure))) {
        g_interceptionInstalled = false;
        return false;
    }
    // Processes are refused at the kernel as well, for the thread that runs scripts.
    if (mode != kAllowAll && !detail::forbidProcessCreation(failure)) return false;
    g_guardOn = false;
    g_allowedFolders.clear();
    detail::forgetPlaced();
    detail::forgetOwnContent();
    detail::forgetDescriptors();
    detail::keepInterpreterLoaders();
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

bool checkPath(PyObject* path, FileUse use) { return detail::checkAccess(path, use, nullptr); }

namespace detail {

bool checkAccess(PyObject* path, FileUse use, CheckedPath* checked) {
    if (!g_guardOn) return true;
    // A descriptor in the path's place: only one of the script's own.
    if (path && PyLong_Check(path)) {
        const long descriptor = PyLong_AsLong(path);
        if (descriptor < 0 || descriptor > INT_MAX) return !PyErr_Occurred();  // the real function refuses it
        return descriptorAllowed(static_cast<int>(descriptor), DescriptorUse::Change);
    }
    ThreadState& state = threadState();
    std::string raw;
    if (!pathText(path, raw)) {
        state.refusal.clear();
        raiseRefusal();
        return false;
    }
    CheckedPath local;
    CheckedPath& result = checked ? *checked : local;
    result.path = normalizeText(raw, result.exists, result.status);
    const std::string& text = result.path;
    if (use == FileUse::List && (state.findDepth > 0 || g_mode != kForbidAll)) return true;
    // A module body reads in its folder, but not a file the script put there from another's content.
    const bool moduleRead =
        use == FileUse::Read && inAnyFolder(text, state.moduleFolders) && (!placedPath(text) || ownContent(text));
    if (!moduleRead && !inAnyFolder(text, g_allowedFolders) &&
        ((reads(use) && !accessAllowed(text, false)) || (writesFile(use) && !accessAllowed(text, true)))) {
        raiseRefusal();
        return false;
    }
    // What the policy lets through, no grant included, still stops at process memory, the kernel's
    // files and the running code.
    if (systemFileRefused(result, use)) {
        refuseAsRead(text);
        return false;
    }
    if (writesFile(use)) notePlaced(text);
    return true;
}

bool readAllowed(const std::string& path) { return accessAllowed(path, false); }

void refuseAsRead(const std::string& path) {
    if (readAllowed(path)) threadState().refusal.clear();
    raiseRefusal();
}

bool fileGuardOn() { return g_guardOn; }
int fileGuardMode() { return g_mode; }

namespace {

// The interpreter's own loaders of source and bytecode files, and the file endings each loads, as
// they were when the guard was put in place (a script may change what the modules hold later).
struct FileLoader {
    PyObject* type = nullptr;
    std::vector<std::string> suffixes;
};
std::vector<FileLoader> g_fileLoaders;
PyObject* g_zipLoader = nullptr;

std::vector<std::string> suffixesOf(PyObject* module, const char* name) {
    std::vector<std::string> suffixes;
    PyObject* list = PyObject_GetAttrString(module, name);
    PyObject* items = list ? PySequence_Fast(list, "suffixes") : nullptr;
    for (Py_ssize_t i = 0; items && i < PySequence_Fast_GET_SIZE(items); ++i)
        suffixes.push_back(utf8Of(PySequence_Fast_GET_ITEM(items, i)));
    Py_XDECREF(items);
    Py_XDECREF(list);
    PyErr_Clear();
    return suffixes;
}

void keepFileLoaders() {
    if (!g_fileLoaders.empty()) return;
    PyObject* external = lookupModule("_frozen_importlib_external");
    if (!external) return;
    const std::pair<const char*, const char*> loaders[] = {{"SourceFileLoader", "SOURCE_SUFFIXES"},
                                                           {"SourcelessFileLoader", "BYTECODE_SUFFIXES"}};
    for (const auto& loader : loaders) {
        PyObject* type = PyObject_GetAttrString(external, loader.first);
        if (type && PyType_Check(type)) g_fileLoaders.push_back(FileLoader{type, suffixesOf(external, loader.second)});
        else Py_XDECREF(type);
    }
    PyObject* zip = lookupModule("zipimport");
    PyObject* zipLoader = zip ? PyObject_GetAttrString(zip, "zipimporter") : nullptr;
    if (zipLoader && PyType_Check(zipLoader)) g_zipLoader = zipLoader;
    else Py_XDECREF(zipLoader);
    PyErr_Clear();
}

bool endsWithAny(const std::string& text, const std::vector<std::string>& suffixes) {
    return std::any_of(suffixes.begin(), suffixes.end(), [&text](const std::string& suffix) {
        return !suffix.empty() && text.size() > suffix.size() &&
               text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
}

// Whether the loader is one of the interpreter's own, loading the module from the file the spec
// names, with an ending it loads: a spec that other code made up, pointing a loader at any file,
// gets no grant.
bool loadsItsOwnFile(PyObject* loader, const std::string& origin) {
    if (!loader) return false;
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(loader));
    const auto attribute = [loader](const char* name) {
        PyObject* value = PyObject_GetAttrString(loader, name);
        const std::string text = utf8Of(value);
        Py_XDECREF(value);
        PyErr_Clear();
        return text;
    };
    // A module in an archive: its origin lies inside the archive the loader reads.
    if (type == g_zipLoader) {
        const std::string archive = attribute("archive");
        return !archive.empty() && origin.compare(0, archive.size() + 1, archive + "/") == 0;
    }
    for (const FileLoader& known : g_fileLoaders)
        if (type == known.type) return attribute("path") == origin && endsWithAny(origin, known.suffixes);
    return false;
}

// The spec's file attribute as text; false when it is not a str.
bool specFile(PyObject* spec, const char* attribute, std::string& text, PyObject*& file) {
    file = PyObject_GetAttrString(spec, attribute);
    text = utf8Of(file);
    PyErr_Clear();
    return !text.empty();
}

}  // namespace

void keepInterpreterLoaders() { keepFileLoaders(); }

LoaderReadScope::LoaderReadScope(PyObject* module, PyObject* loader) {
    if (!g_guardOn || !module) return;
    PyObject* spec = PyObject_GetAttrString(module, "__spec__");
    // Only a spec with a location has file paths there ("built-in" and "frozen" are no folders).
    PyObject* hasLocation = spec && spec != Py_None ? PyObject_GetAttrString(spec, "has_location") : nullptr;
    const bool located = hasLocation && PyObject_IsTrue(hasLocation) == 1;
    Py_XDECREF(hasLocation);
    PyErr_Clear();
    std::string origin;
    PyObject* originFile = nullptr;
    std::vector<std::string> grants;
    if (located && specFile(spec, "origin", origin, originFile) && loadsItsOwnFile(loader, origin)) {
        bool ok = false;
        const std::string source = normalizePath(originFile, ok);
        m_placed = placedByScript(originFile);
        if (!m_placed) {
            grants.push_back(source.substr(0, source.rfind('/')));
        } else if (ownContent(source)) {
            // A module the script wrote reads its own two files: its source and, once the import
            // system has cached it, its cached code.
            grants.push_back(source);
            std::string cachedText;
            PyObject* cached = nullptr;
            if (specFile(spec, "cached", cachedText, cached)) {
                const std::string code = normalizePath(cached, ok);
                if (ok && ownContent(code)) grants.push_back(code);
            }
            Py_XDECREF(cached);
        }
    }
    Py_XDECREF(originFile);
    Py_XDECREF(spec);
    PyErr_Clear();
    std::vector<std::string>& granted = threadState().moduleFolders;
    if (m_placed) m_outerFolders.swap(granted);
    granted.insert(granted.end(), grants.begin(), grants.end());
    m_added = grants.size();
}

LoaderReadScope::~LoaderReadScope() {
    std::vector<std::string>& grants = threadState().moduleFolders;
    grants.resize(grants.size() - std::min(m_added, grants.size()));
    if (m_placed) grants.swap(m_outerFolders);
}

}  // namespace detail
}  // namespace pyguard
