// The file-access guard of the 3.12 build: one audit hook that sees the interpreter's file,
// memory-map, process and native-loading events.
#include "python/scriptguard.h"
#include "python/scriptguard_detail.h"

#if PY_VERSION_HEX >= 0x03080000

#include <climits>
#include <cstring>

namespace pyguard {
namespace {

enum class Watched { Open, ReadPath, WritePath, WriteTwoPaths, List, Descriptor, MemoryMap, Forbidden };

struct WatchedEvent {
    const char* name;
    Watched kind;
    detail::Effect effect;
    // Where the event carries the folder handle of its first and of its second path (-1 in the
    // event for none); -1 here for an event without one.
    Py_ssize_t handles[2] = {-1, -1};
};

// Removals, renames and replaces raise their first event name in 3.12 ("os.remove" for unlink,
// "os.rename" for replace); the others are listed for the versions that raise them. The open
// event carries no folder handle: posix.open itself is watched for it. The calls that raise these
// events are watched at their entry points too (watchPathCalls): each runs under the guarded-call
// lock, and an open judges the descriptor it got against the check its event made.
const WatchedEvent kWatchedEvents[] = {
    {"open", Watched::Open, detail::Effect::Open},
    {"os.remove", Watched::WritePath, detail::Effect::Remove, {1, -1}},
    {"os.unlink", Watched::WritePath, detail::Effect::Remove, {1, -1}},
    {"os.rmdir", Watched::WritePath, detail::Effect::Remove, {1, -1}},
    {"os.removedirs", Watched::WritePath, detail::Effect::None},
    {"os.mkdir", Watched::WritePath, detail::Effect::None, {2, -1}},
    {"os.makedirs", Watched::WritePath, detail::Effect::None},
    {"os.chmod", Watched::WritePath, detail::Effect::None, {2, -1}},
    {"os.truncate", Watched::WritePath, detail::Effect::None},
    // Changes of a file's metadata (lchown raises os.chown); mknod and mkfifo raise no event and
    // are watched at their entry points.
    {"os.utime", Watched::WritePath, detail::Effect::None, {3, -1}},
    {"os.chown", Watched::WritePath, detail::Effect::None, {3, -1}},
    {"os.setxattr", Watched::WritePath, detail::Effect::None},
    {"os.removexattr", Watched::WritePath, detail::Effect::None},
    {"os.getxattr", Watched::ReadPath, detail::Effect::None},
    {"os.listxattr", Watched::ReadPath, detail::Effect::None},
    {"os.rename", Watched::WriteTwoPaths, detail::Effect::Move, {2, 3}},
    {"os.replace", Watched::WriteTwoPaths, detail::Effect::Move, {2, 3}},
    {"os.link", Watched::WriteTwoPaths, detail::Effect::Link, {2, 3}},
    {"os.symlink", Watched::WriteTwoPaths, detail::Effect::None, {-1, 2}},
    {"os.chdir", Watched::Descriptor, detail::Effect::None},  // fchdir too: checked when given a descriptor
    {"os.listdir", Watched::List, detail::Effect::None},
    {"os.scandir", Watched::List, detail::Effect::None},
    {"mmap.__new__", Watched::MemoryMap, detail::Effect::None},
    // What no file check can see: other processes and native code.
    {"subprocess.Popen", Watched::Forbidden, detail::Effect::None},
    {"os.system", Watched::Forbidden, detail::Effect::None},
    {"os.exec", Watched::Forbidden, detail::Effect::None},
    {"os.posix_spawn", Watched::Forbidden, detail::Effect::None},
    {"os.fork", Watched::Forbidden, detail::Effect::None},
    {"os.forkpty", Watched::Forbidden, detail::Effect::None},
    {"ctypes.dlopen", Watched::Forbidden, detail::Effect::None},
    {"sqlite3.connect", Watched::Forbidden, detail::Effect::None},
};

// The watched event of that name, or null. Most events are not watched: their first two letters
// turn them away.
const WatchedEvent* watchedEvent(const char* event) {
    const char first = event[0];
    const char second = first ? event[1] : '\0';
    const bool candidate = (first == 'o' && (second == 'p' || second == 's')) || (first == 'm' && second == 'm') ||
                           (first == 's' && (second == 'u' || second == 'q')) || (first == 'c' && second == 't');
    if (!candidate) return nullptr;
    for (const WatchedEvent& watched : kWatchedEvents)
        if (std::strcmp(event, watched.name) == 0) return &watched;
    return nullptr;
}

// The use an "open" event declares: its first int (flags) or non-empty str (mode) after the path.
FileUse openUse(PyObject* args) {
    for (Py_ssize_t i = 1; i < PyTuple_GET_SIZE(args); ++i) {
        PyObject* item = PyTuple_GET_ITEM(args, i);
        if (PyLong_Check(item)) return useOfFlags(static_cast<int>(PyLong_AsLong(item)));
        if (PyUnicode_Check(item) && PyUnicode_GET_LENGTH(item) > 0) return useOfMode(detail::utf8Of(item));
    }
    return FileUse::Read;
}

bool checkNested(PyObject* path, FileUse use, detail::CheckedPath* checked = nullptr) {
    ThreadState& state = threadState();
    ++state.hookDepth;
    const bool allowed = detail::checkAccess(path, use, checked);
    --state.hookDepth;
    return allowed;
}

// The folder handle the event gives its path, or null for none.
PyObject* handleOf(const WatchedEvent& watched, PyObject* args, Py_ssize_t path) {
    const Py_ssize_t at = watched.handles[path];
    if (at < 0 || at >= PyTuple_GET_SIZE(args)) return nullptr;
    PyObject* handle = PyTuple_GET_ITEM(args, at);
    const bool given = handle != Py_None && !(PyLong_Check(handle) && PyLong_AsLong(handle) == -1);
    PyErr_Clear();
    return given ? handle : nullptr;
}

// Checks the event's paths; once they pass, notes what the operation does to their content.
int checkPaths(const WatchedEvent& watched, PyObject* args, FileUse use, Py_ssize_t paths) {
    detail::CheckedPath checked[2];
    for (Py_ssize_t i = 0; i < paths && i < PyTuple_GET_SIZE(args); ++i) {
        if (PyObject* handle = handleOf(watched, args, i)) {
            detail::refuseHandleRelative(PyTuple_GET_ITEM(args, i), handle);
            return -1;
        }
        if (!checkNested(PyTuple_GET_ITEM(args, i), use, &checked[i])) return -1;
    }
    if (writesFile(use) && !checked[0].path.empty()) detail::noteEffect(watched.effect, checked[0], checked[1]);
    return 0;
}

// An open event: checked, and the check kept for the call that raised it, which judges the
// descriptor it gets. An open for writing that no watched call raises (native code opening a path
// by itself) could not be judged so, nor held against a path changed meanwhile: it is refused.
int checkOpen(const WatchedEvent& watched, PyObject* args) {
    const FileUse use = openUse(args);
    // A file object made over a descriptor holds it: one of the script's that no object holds yet.
    PyObject* file = PyTuple_GET_ITEM(args, 0);
    if (PyLong_Check(file)) {
        const long descriptor = PyLong_AsLong(file);
        if (descriptor < 0 || descriptor > INT_MAX) return PyErr_Occurred() ? -1 : 0;  // the real call refuses it
        return detail::descriptorMayBeTakenOver(static_cast<int>(descriptor)) ? 0 : -1;
    }
    detail::CheckedPath checked;
    if (!checkNested(PyTuple_GET_ITEM(args, 0), use, &checked)) return -1;
    if (checked.path.empty()) return 0;  // a descriptor: its own open was judged
    if (writesFile(use) && !detail::insideGuardedCall()) {
        detail::refuseAsRead(checked.path);
        return -1;
    }
    if (writesFile(use)) detail::noteEffect(watched.effect, checked, detail::CheckedPath{});
    detail::pendingOpenCheck() = detail::OpenCheck{true, std::move(checked), use};
    return 0;
}

int auditHook(const char* event, PyObject* args, void*) {
    if (!detail::fileGuardOn() || threadState().hookDepth != 0 || !args || !PyTuple_Check(args)) return 0;
    const WatchedEvent* watched = watchedEvent(event);
    if (!watched) return 0;
    // What the last guarded operations did is settled before the next one (no operation the guard
    // does not watch can put another's content in a file).
    detail::settleEffects();
    const Py_ssize_t count = PyTuple_GET_SIZE(args);
    switch (watched->kind) {
        case Watched::Open:
            return count == 0 ? 0 : checkOpen(*watched, args);
        case Watched::WritePath:
            return count == 0 ? 0 : checkPaths(*watched, args, FileUse::Write, 1);
        case Watched::WriteTwoPaths:
            return checkPaths(*watched, args, FileUse::Write, 2);
        case Watched::ReadPath:
        case Watched::List: {
            // Without a path, the working folder.
            const FileUse use = watched->kind == Watched::List ? FileUse::List : FileUse::Read;
            PyObject* path = count == 0 ? Py_None : PyTuple_GET_ITEM(args, 0);
            if (path != Py_None) return checkNested(path, use) ? 0 : -1;
            PyObject* current = PyUnicode_FromString(".");
            const bool allowed = current && checkNested(current, use);
            Py_XDECREF(current);
            return allowed ? 0 : -1;
        }
        case Watched::Descriptor: {
            PyObject* path = count == 0 ? nullptr : PyTuple_GET_ITEM(args, 0);
            return !path || !PyLong_Check(path) || checkNested(path, FileUse::Read) ? 0 : -1;
        }
        case Watched::MemoryMap:
            if (detail::fileGuardMode() != 1) return 0;
            threadState().refusal.clear();
            raiseRefusal();
            return -1;
        case Watched::Forbidden:
            threadState().refusal = std::string("calling ") + event + " not allowed";
            raiseRefusal();
            return -1;
    }
    return 0;
}

}  // namespace

namespace detail {

bool installFileInterception(std::string& failure) {
    // The calls first: watching them again is harmless, adding the hook again is not.
    if (!watchPathCalls(failure)) return false;
    if (PySys_AddAuditHook(auditHook, nullptr) == 0) return true;
    failure = "the file-access audit hook cannot be added: " + takePythonError();
    return false;
}

PyObject* unforwarded(PyObject* item) { return item; }  // this build forwards nothing

}  // namespace detail
}  // namespace pyguard

#endif
