// The file-access guard of the 3.6 build, which has no audit hooks: the file functions of the
// built-in namespace, io, _io, os and posix are replaced in their modules by forwarders that check
// the path before they call the real function, under the guarded-call lock from the check to the
// call's end; an open judges the descriptor it got. A reference to a real function taken before
// the replacement is not guarded.
#include "python/scriptguard.h"
#include "python/scriptguard_detail.h"

#if PY_VERSION_HEX < 0x03080000

#include <unistd.h>

#include <cstring>
#include <utility>

namespace pyguard {
namespace {

enum class Forwarded { Open, OsOpen, Read, Write, List };

// A guarded function: how it uses its paths, and the names of the parameters the guard reads
// (the path, then the mode or flags for the opens, the second path for the two-path writes).
struct FileFunction {
    const char* name;
    Forwarded kind;
    const char* first;
    const char* second;
    detail::Effect effect;
};

using detail::Effect;
const FileFunction kOpen = {"open", Forwarded::Open, "file", "mode", Effect::Open};
const FileFunction kFileIO = {"FileIO", Forwarded::Open, "file", "mode", Effect::Open};
const FileFunction kOsFunctions[] = {
    {"open", Forwarded::OsOpen, "path", "flags", Effect::Open},
    {"remove", Forwarded::Write, "path", nullptr, Effect::Remove},
    {"unlink", Forwarded::Write, "path", nullptr, Effect::Remove},
    {"rmdir", Forwarded::Write, "path", nullptr, Effect::Remove},
    {"removedirs", Forwarded::Write, "name", nullptr, Effect::Remove},
    {"mkdir", Forwarded::Write, "path", nullptr, Effect::None},
    {"makedirs", Forwarded::Write, "name", nullptr, Effect::None},
    {"chmod", Forwarded::Write, "path", nullptr, Effect::None},
    {"truncate", Forwarded::Write, "path", nullptr, Effect::None},
    {"utime", Forwarded::Write, "path", nullptr, Effect::None},
    {"chown", Forwarded::Write, "path", nullptr, Effect::None},
    {"lchown", Forwarded::Write, "path", nullptr, Effect::None},
    {"setxattr", Forwarded::Write, "path", nullptr, Effect::None},
    {"removexattr", Forwarded::Write, "path", nullptr, Effect::None},
    {"mknod", Forwarded::Write, "path", nullptr, Effect::None},
    {"mkfifo", Forwarded::Write, "path", nullptr, Effect::None},
    {"getxattr", Forwarded::Read, "path", nullptr, Effect::None},
    {"listxattr", Forwarded::Read, "path", nullptr, Effect::None},
    {"rename", Forwarded::Write, "src", "dst", Effect::Move},
    {"replace", Forwarded::Write, "src", "dst", Effect::Move},
    {"link", Forwarded::Write, "src", "dst", Effect::Link},
    {"symlink", Forwarded::Write, "src", "dst", Effect::None},
    {"listdir", Forwarded::List, "path", nullptr, Effect::None},
    {"scandir", Forwarded::List, "path", nullptr, Effect::None},
};

PyTypeObject* g_fileFuncType = nullptr;

struct FileFunc {
    PyObject_HEAD PyObject* wrapped;
    const FileFunction* function;
};

void fileFuncDealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    Py_CLEAR(reinterpret_cast<FileFunc*>(self)->wrapped);
    type->tp_free(self);
    Py_DECREF(type);
}

// The arguments of one call, copied so that a path can be replaced by the text it stands for.
class BoundArguments {
public:
    BoundArguments(PyObject* args, PyObject* kwargs)
        : m_args(copyTuple(args)), m_kwargs(kwargs ? PyDict_Copy(kwargs) : nullptr) {}
    ~BoundArguments() {
        Py_XDECREF(m_args);
        Py_XDECREF(m_kwargs);
    }
    BoundArguments(const BoundArguments&) = delete;
    BoundArguments& operator=(const BoundArguments&) = delete;

    bool valid(bool hadKeywords) const { return m_args && (m_kwargs || !hadKeywords); }
    // The argument at that position or under that name (borrowed), or null.
    PyObject* get(Py_ssize_t index, const char* name) const {
        if (index < PyTuple_GET_SIZE(m_args)) return PyTuple_GET_ITEM(m_args, index);
        return keyword(name);
    }
    // The keyword argument of that name (borrowed), or null.
    PyObject* keyword(const char* name) const { return m_kwargs ? PyDict_GetItemString(m_kwargs, name) : nullptr; }
    // Replaces the argument found by get; takes the reference. False with the error set.
    bool set(Py_ssize_t index, const char* name, PyObject* value) {
        if (index < PyTuple_GET_SIZE(m_args)) return PyTuple_SetItem(m_args, index, value) == 0;
        const int stored = PyDict_SetItemString(m_kwargs, name, value);
        Py_DECREF(value);
        return stored == 0;
    }
    PyObject* call(PyObject* function) const { return PyObject_Call(function, m_args, m_kwargs); }

private:
    // A tuple of its own (a slice of the whole tuple would be the same object).
    static PyObject* copyTuple(PyObject* args) {
        PyObject* copy = PyTuple_New(PyTuple_GET_SIZE(args));
        for (Py_ssize_t i = 0; copy && i < PyTuple_GET_SIZE(args); ++i) {
            Py_INCREF(PyTuple_GET_ITEM(args, i));
            PyTuple_SET_ITEM(copy, i, PyTuple_GET_ITEM(args, i));
        }
        return copy;
    }

    PyObject* m_args;
    PyObject* m_kwargs;
};

FileUse useOf(const FileFunction& function, const BoundArguments& arguments) {
    PyObject* declared = function.second ? arguments.get(1, function.second) : nullptr;
    switch (function.kind) {
        case Forwarded::Open:
            return declared && PyUnicode_Check(declared) ? useOfMode(detail::utf8Of(declared)) : FileUse::Read;
        case Forwarded::OsOpen:
            return declared && PyLong_Check(declared) ? useOfFlags(static_cast<int>(PyLong_AsLong(declared)))
                                                      : FileUse::Read;
        case Forwarded::Read:
            return FileUse::Read;
        case Forwarded::Write:
            return FileUse::Write;
        case Forwarded::List:
            return FileUse::List;
    }
    return FileUse::Read;
}

// Checks the path given at that position or under that name, once converted to the str or bytes
// the real function will open, and hands the converted value on. False with the error set.
// `current`: a missing path is the working folder's.
bool checkArgument(BoundArguments& arguments, Py_ssize_t index, const char* name, FileUse use,
                   detail::CheckedPath& checked, bool current = false) {
    PyObject* given = arguments.get(index, name);
    if (!given && !current) return true;  // the real function reports the missing argument
    PyObject* path = nullptr;
    if (!given || given == Py_None) {
        path = PyUnicode_FromString(".");  // a listing without a path lists the working folder
    } else if (PyLong_Check(given)) {
        Py_INCREF(given);
        path = given;
    } else {
        path = PyOS_FSPath(given);
    }
    if (!path) return false;
    ThreadState& state = threadState();
    ++state.hookDepth;
    const bool allowed = detail::checkAccess(path, use, &checked);
    --state.hookDepth;
    if (!allowed) {
        Py_DECREF(path);
        return false;
    }
    if (!given || given == Py_None || given == path) {
        Py_DECREF(path);
        return true;
    }
    return arguments.set(index, name, path);
}

// Refuses a call that takes a path relative to a folder handle (a keyword-only argument of the os
// functions); false with the error set.
bool noFolderHandle(const FileFunction& function, const BoundArguments& arguments) {
    const char* const names[] = {"dir_fd", "src_dir_fd", "dst_dir_fd"};
    for (const char* name : names) {
        PyObject* handle = arguments.keyword(name);
        if (!handle || handle == Py_None) continue;
        // dst_dir_fd is the second path's handle, and so is symlink's dir_fd (the link's).
        const bool second = std::strcmp(name, "dst_dir_fd") == 0 || std::strcmp(function.name, "symlink") == 0;
        PyObject* path = second ? arguments.get(1, function.second) : arguments.get(0, function.first);
        detail::refuseHandleRelative(path, handle);
        return false;
    }
    return true;
}

bool opens(const FileFunction& function) {
    return function.kind == Forwarded::Open || function.kind == Forwarded::OsOpen;
}

// The result of a real open judged against its check: a descriptor (os.open) or a file object of
// the real open or FileIO, whose descriptor its own fileno gives. One that is not the checked
// file is closed and refused.
PyObject* judgeOpened(PyObject* result, const detail::CheckedPath& checked, FileUse use) {
    if (!result || checked.path.empty()) return result;
    const bool number = PyLong_Check(result);
    const int descriptor = PyObject_AsFileDescriptor(result);
    if (descriptor >= 0 && detail::openedAsChecked(descriptor, detail::OpenCheck{true, checked, use}, !number))
        return result;
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    if (number && descriptor >= 0) {
        close(descriptor);
    } else if (PyObject* closed = PyObject_CallMethod(result, "close", nullptr)) {
        Py_DECREF(closed);
    }
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    Py_DECREF(result);
    return nullptr;
}

PyObject* forwardCall(PyObject* self, PyObject* args, PyObject* kwargs) {
    auto* forwarder = reinterpret_cast<FileFunc*>(self);
    ThreadState& state = threadState();
    if (!detail::fileGuardOn() || state.hookDepth != 0) {
        ++state.hookDepth;
        PyObject* result = PyObject_Call(forwarder->wrapped, args, kwargs);
        --state.hookDepth;
        return result;
    }
    const FileFunction& function = *forwarder->function;
    detail::GuardedCallScope scope;
    BoundArguments arguments(args, kwargs);
    if (!arguments.valid(kwargs != nullptr) || !noFolderHandle(function, arguments)) return nullptr;
    detail::settleEffects();
    const FileUse use = useOf(function, arguments);
    detail::CheckedPath checked[2];
    const bool current = function.kind == Forwarded::List || function.kind == Forwarded::Read;
    if (!checkArgument(arguments, 0, function.first, use, checked[0], current)) return nullptr;
    if (function.kind == Forwarded::Write && function.second &&
        !checkArgument(arguments, 1, function.second, use, checked[1]))
        return nullptr;
    if (writesFile(use) && !checked[0].path.empty()) detail::noteEffect(function.effect, checked[0], checked[1]);
    PyObject* result = arguments.call(forwarder->wrapped);
    if (opens(function)) result = judgeOpened(result, checked[0], use);
    detail::settleEffects();
    return result;
}

// Attributes the forwarder lacks are the real function's (its name, its documentation, ...).
PyObject* fileFuncGetAttr(PyObject* self, PyObject* name) {
    PyObject* own = PyObject_GenericGetAttr(self, name);
    if (own || !PyErr_ExceptionMatches(PyExc_AttributeError)) return own;
    PyErr_Clear();
    return PyObject_GetAttr(reinterpret_cast<FileFunc*>(self)->wrapped, name);
}

PyType_Slot g_fileFuncSlots[] = {{Py_tp_doc, const_cast<char*>("file io forwarder")},
                                 {Py_tp_call, reinterpret_cast<void*>(forwardCall)},
                                 {Py_tp_getattro, reinterpret_cast<void*>(fileFuncGetAttr)},
                                 {Py_tp_dealloc, reinterpret_cast<void*>(fileFuncDealloc)},
                                 {Py_tp_new, reinterpret_cast<void*>(detail::refuseInstantiation)},
                                 {Py_tp_alloc, reinterpret_cast<void*>(PyType_GenericAlloc)},
                                 {Py_tp_free, reinterpret_cast<void*>(PyObject_Free)},
                                 {0, nullptr}};
PyType_Spec g_fileFuncSpec = {"_guard_filefunc", sizeof(FileFunc), 0, Py_TPFLAGS_DEFAULT, g_fileFuncSlots};

// Replaces the function under its name in the module's namespace by a forwarder; a name the
// module lacks, or one already forwarded, is left alone. False with the error set.
bool wrapCallable(PyObject* module, const FileFunction& function) {
    PyObject* dict = PyModule_Check(module) ? PyModule_GetDict(module) : nullptr;
    PyObject* item = dict ? PyDict_GetItemString(dict, function.name) : nullptr;
    if (!item || item == Py_None || Py_TYPE(item) == g_fileFuncType) return true;
    PyObject* self = g_fileFuncType->tp_alloc(g_fileFuncType, 0);
    if (!self) return false;
    Py_INCREF(item);
    reinterpret_cast<FileFunc*>(self)->wrapped = item;
    reinterpret_cast<FileFunc*>(self)->function = &function;
    const int stored = PyDict_SetItemString(dict, function.name, self);
    Py_DECREF(self);
    return stored == 0;
}

bool installFileWrappers() {
    for (const char* name : {"os", "io"}) {
        PyObject* module = PyImport_ImportModule(name);
        if (!module) return false;
        Py_DECREF(module);
    }
    const std::pair<const char*, const FileFunction*> opens[] = {
        {"builtins", &kOpen}, {"io", &kOpen}, {"_io", &kOpen}, {"io", &kFileIO}, {"_io", &kFileIO}};
    for (const auto& open : opens) {
        PyObject* module = lookupModule(open.first);
        if (module && !wrapCallable(module, *open.second)) return false;
    }
    for (const char* name : {"os", "posix"}) {
        PyObject* module = lookupModule(name);
        if (!module) continue;
        for (const FileFunction& function : kOsFunctions)
            if (!wrapCallable(module, function)) return false;
    }
    return true;
}

}  // namespace

namespace detail {

bool installFileInterception(std::string& failure) {
    if (!g_fileFuncType && !(g_fileFuncType = createType(g_fileFuncSpec))) {
        failure = "the file forwarder's type cannot be created: " + takePythonError();
        return false;
    }
    if (installFileWrappers()) return true;
    failure = "the file functions cannot be forwarded: " + takePythonError();
    return false;
}

PyObject* unforwarded(PyObject* item) {
    return item && g_fileFuncType && Py_TYPE(item) == g_fileFuncType ? reinterpret_cast<FileFunc*>(item)->wrapped
                                                                      : item;
}

}  // namespace detail
}  // namespace pyguard

#endif
