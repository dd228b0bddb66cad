// Folder handles under the restrictive modes. A call that takes its path relative to a folder
// handle (dir_fd, src_dir_fd, dst_dir_fd) opens a file the guard cannot see from the path alone:
// the interpreter's open event does not even carry the handle. Such a call is refused; its
// refusal names the path as the handle's folder resolves it.
#include "python/scriptguard_detail.h"

#include <unistd.h>

#include <climits>
#include <string>

namespace pyguard {
namespace detail {

void refuseHandleRelative(PyObject* path, PyObject* handle) {
    std::string shown;
    PyObject* text = path ? PyOS_FSPath(path) : nullptr;
    if (!text || !pathText(text, shown)) shown = "<path>";
    Py_XDECREF(text);
    const long descriptor = handle && PyLong_Check(handle) ? PyLong_AsLong(handle) : -1;
    PyErr_Clear();
    if (descriptor >= 0 && (shown.empty() || shown[0] != '/')) {
        char folder[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
        const ssize_t size = readlink(link.c_str(), folder, sizeof folder - 1);
        if (size > 0 && folder[0] == '/') shown = std::string(folder, static_cast<size_t>(size)) + "/" + shown;
    }
    bool exists = false;
    refuseAsRead(normalizeText(shown, exists));
}

}  // namespace detail
}  // namespace pyguard
