// Path normalisation of the file-access guard: absolute, links resolved as far as the path exists.
// Linux paths are case-sensitive and are compared as they are.
#include "python/scriptguard.h"
#include "python/scriptguard_detail.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace pyguard {
namespace {

// The real path of the longest prefix that exists, followed by the rest; the path unchanged when
// not even its first component exists. `exists` tells whether the whole path exists, and then
// `status` is its file's.
std::string finalPath(const std::string& path, bool& exists, struct stat& status) {
    exists = false;
    if (path.empty()) return path;
    std::string prefix = path;
    std::string rest;
    exists = stat(prefix.c_str(), &status) == 0;
    bool found = exists;
    while (!found) {
        const size_t separator = prefix.find_last_of('/');
        if (separator == std::string::npos || separator == 0) return path;
        rest = prefix.substr(separator) + rest;
        prefix.erase(separator);
        found = stat(prefix.c_str(), &status) == 0;
    }
    std::unique_ptr<char, decltype(&std::free)> real(realpath(prefix.c_str(), nullptr), &std::free);
    if (!real) return prefix + rest;
    const std::string resolved = real.get();
    return resolved == "/" && !rest.empty() ? rest : resolved + rest;
}

std::string absolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

std::string finalPath(const std::string& path) {
    bool exists = false;
    struct stat status {};
    return finalPath(path, exists, status);
}

// The path of the name in the folder; an empty folder stands for the root.
std::string joined(const std::string& folder, const std::string& name) {
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

}  // namespace

std::string normalizePath(PyObject* path, bool& ok) {
    std::string text;
    ok = detail::pathText(path, text);
    bool exists = false;
    return ok ? detail::normalizeText(text, exists) : std::string();
}

namespace detail {

bool pathText(PyObject* path, std::string& text) {
    PyObject* bytes = nullptr;
    if (path && PyUnicode_Check(path)) {
        bytes = PyUnicode_EncodeFSDefault(path);
    } else if (path && PyBytes_Check(path)) {
        Py_INCREF(path);
        bytes = path;
    }
    if (!bytes) {
        PyErr_Clear();
        return false;
    }
    text.assign(PyBytes_AS_STRING(bytes), static_cast<size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return true;
}

std::string normalizeText(const std::string& path, bool& exists, struct stat& status) {
    return finalPath(absolutePath(path), exists, status);
}

std::string normalizeText(const std::string& path, bool& exists) {
    struct stat status {};
    return normalizeText(path, exists, status);
}

std::vector<std::string> placementForms(PyObject* path) {
    std::string text;
    if (!pathText(path, text)) return {};
    std::vector<std::string> forms;
    std::string part;      // the leading part of the absolute path, as it is written
    std::string resolved;  // that part normalised
    for (const std::filesystem::path& name : std::filesystem::path(absolutePath(text)).relative_path()) {
        if (name.empty()) continue;
        // A part that did not exist when the guard saw it was normalised as its folder resolved
        // and its own name; one that existed, with its own links resolved as well.
        forms.push_back(joined(resolved, name.string()));
        part = joined(part, name.string());
        resolved = finalPath(part);
        forms.push_back(resolved);
    }
    // The folders on the way to the file the links lead to.
    for (size_t slash = resolved.find('/', 1); slash != std::string::npos; slash = resolved.find('/', slash + 1))
        forms.push_back(resolved.substr(0, slash));
    return forms;
}

}  // namespace detail

std::string normalizeFolder(const std::string& folder) {
    bool exists = false;
    return folder.empty() ? folder : detail::normalizeText(folder, exists);
}

}  // namespace pyguard
