// Blocks in front of the interpreter's own C entry points. A blocked built-in function keeps its
// object, but the method definition it was made from points at a stand-in that asks the call check
// before it calls the real function; a blocked type's constructor slot does the same. Every object
// made from that definition is blocked alike: the function under each name it is found by, in a
// copy of its module made afresh, or in a reference taken before the block. No attribute or
// referent of a Python object leads to the real entry point, which only this file keeps.
//
// The interpreter's module makers (_imp.create_builtin, create_dynamic, exec_builtin,
// exec_dynamic) are watched the same way, whoever calls them: the import system with or without
// the guard's finder, or a script through the loader machinery. A module the table refuses is not
// made, nor an extension module from a file the script placed (native code the guard cannot see
// into); every module made gets its blocks before its maker returns it. posix.open is watched for
// the folder handle its open event does not carry.
#include "python/scriptguard.h"
#include "python/scriptguard_detail.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>

namespace pyguard {
namespace detail {
namespace {

enum class Role {
    Blocked,   // a blocked function or constructor
    Maker,     // _imp.create_builtin, _imp.create_dynamic: takes a spec, returns the module
    Executor,  // _imp.exec_builtin, _imp.exec_dynamic: takes the module
    Opener,    // posix.open, whose open event does not carry its folder handle (dir_fd)
};

struct Entry {
    Role role = Role::Blocked;
    std::string module;    // the table's names of the entry point
    std::string function;
    void* original = nullptr;
    int flags = 0;  // the method definition's calling convention
};

// Enough for every entry point the engine blocks, with room to spare; written once each, before
// its stand-in is put in place, under the interpreter lock.
constexpr size_t kEntries = 64;
std::array<Entry, kEntries> g_entries;
size_t g_entryCount = 0;

using Plain = PyObject* (*)(PyObject*, PyObject*);
using Keywords = PyObject* (*)(PyObject*, PyObject*, PyObject*);
using Fast = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t);
using FastKeywords = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
using Constructor = PyObject* (*)(PyTypeObject*, PyObject*, PyObject*);

PyObject* firstOfTuple(PyObject* args) {
    return args && PyTuple_Check(args) && PyTuple_GET_SIZE(args) > 0 ? PyTuple_GET_ITEM(args, 0) : nullptr;
}

PyObject* firstOfVector(PyObject* const* args, Py_ssize_t count) {
#if PY_VERSION_HEX >= 0x03080000
    count = PyVectorcall_NARGS(count);
#endif
    return count > 0 ? args[0] : nullptr;
}

std::string attributeText(PyObject* object, const char* name) {
    PyObject* value = object ? PyObject_GetAttrString(object, name) : nullptr;
    const std::string text = utf8Of(value);
    Py_XDECREF(value);
    PyErr_Clear();
    return text;
}

// The name an extension's init function is looked up by: the last part of the spec's name.
std::string shortName(PyObject* spec) {
    const std::string name = attributeText(spec, "name");
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// The name a module's definition gives it, else the last part of its spec's name.
std::string definitionName(PyObject* module, PyObject* spec) {
    PyModuleDef* definition = PyModule_Check(module) ? PyModule_GetDef(module) : nullptr;
    PyErr_Clear();
    if (definition && definition->m_name) {
        const char* name = definition->m_name;
        const char* dot = std::strrchr(name, '.');
        return dot ? dot + 1 : name;
    }
    return shortName(spec);
}

// A maker may not make the module: the table refuses it, or it is native code from a file the
// script placed. False with the Python error set.
bool makerMayMake(const Entry& entry, PyObject* spec) {
    if (!spec) return true;  // the real maker reports the missing argument
    if (moduleRefused(shortName(spec))) {
        raiseRefusal();
        return false;
    }
    if (entry.function != "create_dynamic" || !fileGuardOn()) return true;
    PyObject* origin = PyObject_GetAttrString(spec, "origin");
    if (!origin) {
        PyErr_Clear();
        return true;
    }
    bool allowed = true;
    if (placedByScript(origin)) {
        // Loading runs the file's code natively, out of the guard's sight: refused as a read of it.
        bool ok = false;
        refuseAsRead(normalizePath(origin, ok));
        allowed = false;
    }
    Py_DECREF(origin);
    return allowed;
}

// The value of a keyword argument of a vector call, or null.
PyObject* keywordOfVector(PyObject* const* args, Py_ssize_t count, PyObject* names, const char* name) {
    if (!names || !PyTuple_Check(names)) return nullptr;
#if PY_VERSION_HEX >= 0x03080000
    count = PyVectorcall_NARGS(count);
#endif
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(names); ++i)
        if (PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(names, i), name) == 0) return args[count + i];
    return nullptr;
}

PyObject* keywordOfDict(PyObject* kwargs, const char* name) {
    return kwargs && PyDict_Check(kwargs) ? PyDict_GetItemString(kwargs, name) : nullptr;
}

// The folder handle an opener's call names; only an opener's call is looked into.
PyObject* handleOfVector(const Entry& entry, PyObject* const* args, Py_ssize_t count, PyObject* names) {
    return entry.role == Role::Opener ? keywordOfVector(args, count, names, "dir_fd") : nullptr;
}

PyObject* handleOfDict(const Entry& entry, PyObject* kwargs) {
    return entry.role == Role::Opener ? keywordOfDict(kwargs, "dir_fd") : nullptr;
}

// `handle` is the call's folder handle, for an opener.
bool enter(const Entry& entry, PyObject* first, PyObject* handle = nullptr) {
    switch (entry.role) {
        case Role::Blocked:
            if (!callRefused(entry.module, entry.function)) return true;
            raiseRefusal();
            return false;
        case Role::Maker:
            return makerMayMake(entry, first);
        case Role::Executor:
            return true;
        case Role::Opener:
            if (!fileGuardOn() || !handle || handle == Py_None) return true;
            refuseHandleRelative(first, handle);
            return false;
    }
    return true;
}

// What the real entry point returned, once the module it made or ran has its blocks.
PyObject* leave(const Entry& entry, PyObject* first, PyObject* result) {
    if (!result || entry.role == Role::Blocked || entry.role == Role::Opener) return result;
    PyObject* module = entry.role == Role::Maker ? result : first;
    if (!module || !PyModule_Check(module)) return result;
    if (!applyBlocks(module, definitionName(module, entry.role == Role::Maker ? first : nullptr))) {
        Py_DECREF(result);
        return nullptr;
    }
    return result;
}

// The stand-ins, one per entry and calling convention.
template <size_t N>
PyObject* plainStandIn(PyObject* self, PyObject* argument) {
    const Entry& entry = g_entries[N];
    PyObject* first = (entry.flags & METH_O) ? argument : (entry.flags & METH_VARARGS) ? firstOfTuple(argument) : nullptr;
    if (!enter(entry, first)) return nullptr;
    return leave(entry, first, reinterpret_cast<Plain>(entry.original)(self, argument));
}

template <size_t N>
PyObject* keywordsStandIn(PyObject* self, PyObject* args, PyObject* kwargs) {
    const Entry& entry = g_entries[N];
    PyObject* first = firstOfTuple(args);
    if (!enter(entry, first, handleOfDict(entry, kwargs))) return nullptr;
    return leave(entry, first, reinterpret_cast<Keywords>(entry.original)(self, args, kwargs));
}

template <size_t N>
PyObject* fastStandIn(PyObject* self, PyObject* const* args, Py_ssize_t count) {
    const Entry& entry = g_entries[N];
    PyObject* first = firstOfVector(args, count);
    if (!enter(entry, first)) return nullptr;
    return leave(entry, first, reinterpret_cast<Fast>(entry.original)(self, args, count));
}

template <size_t N>
PyObject* fastKeywordsStandIn(PyObject* self, PyObject* const* args, Py_ssize_t count, PyObject* names) {
    const Entry& entry = g_entries[N];
    PyObject* first = firstOfVector(args, count);
    if (!enter(entry, first, handleOfVector(entry, args, count, names))) return nullptr;
    return leave(entry, first, reinterpret_cast<FastKeywords>(entry.original)(self, args, count, names));
}

template <size_t N>
PyObject* constructorStandIn(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    const Entry& entry = g_entries[N];
    if (!enter(entry, nullptr)) return nullptr;
    return reinterpret_cast<Constructor>(entry.original)(type, args, kwargs);
}

// Every stand-in, by calling convention and entry.
struct StandIns {
    std::array<void*, kEntries> plain, keywords, fast, fastKeywords, constructor;
    std::unordered_set<void*> all;

    StandIns() : StandIns(std::make_index_sequence<kEntries>()) {}

    template <size_t... I>
    explicit StandIns(std::index_sequence<I...>)
        : plain{{reinterpret_cast<void*>(&plainStandIn<I>)...}},
          keywords{{reinterpret_cast<void*>(&keywordsStandIn<I>)...}},
          fast{{reinterpret_cast<void*>(&fastStandIn<I>)...}},
          fastKeywords{{reinterpret_cast<void*>(&fastKeywordsStandIn<I>)...}},
          constructor{{reinterpret_cast<void*>(&constructorStandIn<I>)...}} {
        for (const auto* table : {&plain, &keywords, &fast, &fastKeywords, &constructor})
            all.insert(table->begin(), table->end());
    }
};

const StandIns& standIns() {
    static const StandIns made;
    return made;
}

// The stand-in of entry `slot` for a method definition's calling convention, or null for one it
// does not know.
void* methodStandIn(int flags, size_t slot) {
    const StandIns& made = standIns();
    switch (flags & (METH_VARARGS | METH_KEYWORDS | METH_NOARGS | METH_O | METH_FASTCALL
#ifdef METH_METHOD
                     | METH_METHOD
#endif
                     )) {
        case METH_VARARGS:
        case METH_NOARGS:
        case METH_O:
            return made.plain[slot];
        case METH_VARARGS | METH_KEYWORDS:
            return made.keywords[slot];
#if PY_VERSION_HEX >= 0x03070000
        case METH_FASTCALL:
            return made.fast[slot];
        case METH_FASTCALL | METH_KEYWORDS:
            return made.fastKeywords[slot];
#else
        case METH_FASTCALL:  // takes the keyword names too before 3.7
            return made.fastKeywords[slot];
#endif
        default:
            return nullptr;
    }
}

// Stores the pointer in place. Data the loader made read-only after relocation is made writable
// for the store and read-only again.
bool storePointer(void* where, void* value) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(where);
    bool writable = true;
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        uintptr_t begin = 0, end = 0;
        char permissions[8] = {};
        while (std::fscanf(maps, "%" SCNxPTR "-%" SCNxPTR " %7s%*[^\n]", &begin, &end, permissions) == 3) {
            if (address >= begin && address < end) {
                writable = permissions[1] == 'w';
                break;
            }
        }
        std::fclose(maps);
    }
    if (writable) {
        *static_cast<void**>(where) = value;
        return true;
    }
    const long pageSize = sysconf(_SC_PAGESIZE);
    void* page = reinterpret_cast<void*>(address & ~static_cast<uintptr_t>(pageSize - 1));
    if (mprotect(page, static_cast<size_t>(pageSize), PROT_READ | PROT_WRITE) != 0) return false;
    *static_cast<void**>(where) = value;
    mprotect(page, static_cast<size_t>(pageSize), PROT_READ);
    return true;
}

// Puts a stand-in in front of the entry point at `where` (a method definition's function, a type's
// constructor slot), unless one is there already. Each entry point takes an entry for good: a type
// made afresh with its module (one that keeps its types in the module's state) takes one more, and
// past the last entry no such module is made.
bool standInFront(void** where, Role role, const std::string& module, const std::string& function, int flags,
                  bool constructor) {
    if (standIns().all.count(*where)) return true;
    if (g_entryCount == kEntries) {
        PyErr_SetString(PyExc_RuntimeError, "no more entry points can be blocked");
        return false;
    }
    const size_t slot = g_entryCount;
    void* standIn = constructor ? standIns().constructor[slot] : methodStandIn(flags, slot);
    if (!standIn) {
        PyErr_Format(PyExc_RuntimeError, "%s.%s has a calling convention that cannot be blocked", module.c_str(),
                     function.c_str());
        return false;
    }
    Entry& entry = g_entries[slot];
    entry.role = role;
    entry.module = module;
    entry.function = function;
    entry.original = *where;
    entry.flags = flags;
    ++g_entryCount;
    if (!storePointer(where, standIn)) {
        PyErr_Format(PyExc_RuntimeError, "the entry point of %s.%s cannot be replaced", module.c_str(), function.c_str());
        return false;
    }
    return true;
}

bool standInFrontOfMethod(PyObject* function, Role role, const std::string& module, const std::string& name) {
    PyMethodDef* definition = reinterpret_cast<PyCFunctionObject*>(function)->m_ml;
    return standInFront(reinterpret_cast<void**>(&definition->ml_meth), role, module, name, definition->ml_flags,
                        false);
}

}  // namespace

bool blockNative(PyObject* item, const std::string& module, const std::string& function) {
    if (PyCFunction_Check(item)) return standInFrontOfMethod(item, Role::Blocked, module, function);
    if (!PyType_Check(item)) {
        PyErr_Format(PyExc_TypeError, "%s.%s is neither a built-in function nor a type", module.c_str(),
                     function.c_str());
        return false;
    }
    auto* type = reinterpret_cast<PyTypeObject*>(item);
    if (!type->tp_new) return true;  // a type that makes no instances needs no block
    if (!standInFront(reinterpret_cast<void**>(&type->tp_new), Role::Blocked, module, function, 0, true))
        return false;
#if PY_VERSION_HEX >= 0x03090000
    // A type called through its own vectorcall would skip the constructor slot.
    if (type->tp_vectorcall && !storePointer(reinterpret_cast<void*>(&type->tp_vectorcall), nullptr)) {
        PyErr_Format(PyExc_RuntimeError, "the call of %s.%s cannot be replaced", module.c_str(), function.c_str());
        return false;
    }
#endif
    return true;
}

bool watchModuleMakers(std::string& failure) {
    PyObject* imp = lookupModule("_imp");
    if (!imp) {
        failure = "the interpreter's _imp module is not loaded";
        return false;
    }
    const std::pair<const char*, Role> makers[] = {{"create_builtin", Role::Maker},
                                                    {"create_dynamic", Role::Maker},
                                                    {"exec_builtin", Role::Executor},
                                                    {"exec_dynamic", Role::Executor}};
    for (const auto& maker : makers) {
        PyObject* function = PyObject_GetAttrString(imp, maker.first);
        const bool watched = function && PyCFunction_Check(function) &&
                             standInFrontOfMethod(function, maker.second, "_imp", maker.first);
        Py_XDECREF(function);
        if (!watched) {
            failure = std::string("_imp.") + maker.first + " cannot be watched: " + takePythonError();
            return false;
        }
    }
    return true;
}

bool watchFolderHandles(std::string& failure) {
    PyObject* posix = lookupModule("posix");
    PyObject* open = posix ? PyObject_GetAttrString(posix, "open") : nullptr;
    const bool watched = open && PyCFunction_Check(open) && standInFrontOfMethod(open, Role::Opener, "posix", "open");
    Py_XDECREF(open);
    if (watched) return true;
    failure = "posix.open cannot be watched: " + takePythonError();
    return false;
}

}  // namespace detail
}  // namespace pyguard
