// Path normalisation of the file-access guard: absolute, links resolved as far as the path exists.
// Linux paths are case-sensitive and are compared as they are.
#include "python/scriptguard.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace pyguard {
namespace {

// The real path of the longest prefix that exists, followed by the rest; the path unchanged when
// not even its first component exists.
std::string finalPath(const std::string& path) {
    if (path.empty()) return path;
    std::string prefix = path;
    std::string rest;
    struct stat status {};
    while (stat(prefix.c_str(), &status) != 0) {
        const size_t separator = prefix.find_last_of('/');
        if (separator == std::string::npos || separator == 0) return path;
        rest = prefix.substr(separator) + rest;
        prefix.erase(separator);
    }
    std::unique_ptr<char, decltype(&std::free)> real(realpath(prefix.c_str(), nullptr), &std::free);
    if (!real) return prefix + rest;
    const std::string resolved = real.get();
    return resolved == "/" && !rest.empty() ? rest : resolved + rest;
}

std::string normalizeBytes(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return finalPath(error ? path : absolute.string());
}

}  // namespace

std::string normalizePath(PyObject* path, bool& ok) {
    ok = false;
    if (!path) return std::string();
    PyObject* bytes = nullptr;
    if (PyUnicode_Check(path)) {
        bytes = PyUnicode_EncodeFSDefault(path);
    } else if (PyBytes_Check(path)) {
        Py_INCREF(path);
        bytes = path;
    }
    if (!bytes) {
        PyErr_Clear();
        return std::string();
    }
    const std::string text(PyBytes_AS_STRING(bytes), static_cast<size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    ok = true;
    return normalizeBytes(text);
}

std::string normalizeFolder(const std::string& folder) { return folder.empty() ? folder : normalizeBytes(folder); }

}  // namespace pyguard
