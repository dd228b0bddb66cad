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
// into); every module made gets its blocks before its maker returns it.
//
// The path operations of posix and the initialiser of _io.FileIO are watched too: each runs under
// the guarded-call lock, from the check its audit event raises to its end, and an open judges the
// descriptor it got before the script can use it. posix.open is also watched for the folder handle
// its open event does not carry.
#include "python/scriptguard.h"
#include "python/scriptguard_detail.h"

#include <dlfcn.h>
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
    Blocked,     // a blocked function or constructor
    Maker,       // _imp.create_builtin, _imp.create_dynamic: takes a spec, returns the module
    Executor,    // _imp.exec_builtin, _imp.exec_dynamic: takes the module
    Opener,      // posix.open, whose open event does not carry its folder handle (dir_fd)
    FileOpener,  // _io.FileIO's initialiser
    PathCall,    // a path operation that returns no descriptor (rename, link, removal, ...)
    Descriptor,  // a function that takes or makes descriptors (scriptguard_descriptors.cpp)
};

// The entry point a stand-in sits in front of: a method definition's function, a type's
// constructor slot, a type's initialiser slot.
enum class Slot { Method, Constructor, Initialiser };

struct Entry {
    Role role = Role::Blocked;
    std::string module;    // the table's names of the entry point
    std::string function;
    void* original = nullptr;
    int flags = 0;  // the method definition's calling convention
    const DescriptorFunction* descriptors = nullptr;  // a descriptor function's row
};

// Enough for every entry point the engine blocks and watches, with room to spare; written once
// each, before its stand-in is put in place, under the interpreter lock.
constexpr size_t kEntries = 192;
std::array<Entry, kEntries> g_entries;
size_t g_entryCount = 0;

using Plain = PyObject* (*)(PyObject*, PyObject*);
using Keywords = PyObject* (*)(PyObject*, PyObject*, PyObject*);
using Fast = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t);
using FastKeywords = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
using Constructor = PyObject* (*)(PyTypeObject*, PyObject*, PyObject*);
using Initialiser = int (*)(PyObject*, PyObject*, PyObject*);
using DefiningClass = PyObject* (*)(PyObject*, PyTypeObject*, PyObject* const*, size_t, PyObject*);

// _io.FileIO's own fileno and close, as the guard found them: a subclass may override both.
PyObject* g_fileNumber = nullptr;
PyObject* g_fileClose = nullptr;

// What a stand-in holds around the real call: for a path operation the guarded-call lock, and for
// an opener the open check of an outer call (an opener= of open calling os.open), put back once
// this call has judged its own descriptor.
class CallFrame {
public:
    explicit CallFrame(Role role)
        : m_scope(role == Role::Opener || role == Role::FileOpener || role == Role::PathCall),
          m_judges(role == Role::Opener || role == Role::FileOpener) {
        if (m_judges) m_outer = std::exchange(pendingOpenCheck(), OpenCheck{});
    }
    ~CallFrame() {
        if (m_judges) pendingOpenCheck() = std::move(m_outer);
        if (m_preloaded) dlclose(m_preloaded);
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    // The check the real call's open raised, taken.
    OpenCheck takeOwnCheck() { return std::exchange(pendingOpenCheck(), OpenCheck{}); }

    // Keeps the extension's library loaded until the real maker has loaded it too (see preload).
    void keepLoaded(void* library) { m_preloaded = library; }

private:
    GuardedCallScope m_scope;
    bool m_judges;
    OpenCheck m_outer;
    void* m_preloaded = nullptr;
};

// posix.open's result judged: a descriptor that is not the checked file is closed and refused.
PyObject* judgeDescriptor(CallFrame& frame, PyObject* result) {
    const OpenCheck own = frame.takeOwnCheck();
    if (!result || !own.made || !PyLong_Check(result)) return result;
    const long descriptor = PyLong_AsLong(result);
    if (openedAsChecked(static_cast<int>(descriptor), own, false)) return result;
    close(static_cast<int>(descriptor));
    Py_DECREF(result);
    return nullptr;
}

// A FileIO's open judged the same way; a refused one is closed through FileIO's own close. A
// FileIO holds its number from now on: one it was made over, or one its opener= made (the opener
// may hand it no other number).
int judgeFileObject(CallFrame& frame, PyObject* self, int done, bool fromOpener) {
    const OpenCheck own = frame.takeOwnCheck();
    if (done != 0 || !fileGuardOn() || threadState().hookDepth != 0) return done;
    if (!own.made) return takeFileObjectNumber(self, false) ? 0 : -1;
    PyObject* number = PyObject_CallFunctionObjArgs(g_fileNumber, self, nullptr);
    const long descriptor = number ? PyLong_AsLong(number) : -1;
    Py_XDECREF(number);
    if (PyErr_Occurred()) return -1;
    if (fromOpener && !takeFileObjectNumber(self, true)) return -1;
    if (openedAsChecked(static_cast<int>(descriptor), own, true)) return 0;
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyObject* closed = PyObject_CallFunctionObjArgs(g_fileClose, self, nullptr);
    Py_XDECREF(closed);
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    return -1;
}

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

// Loads the extension's library from the path its check saw, under the guarded-call lock, with the
// interpreter's flags: the maker's own load of that path then finds the library loaded under that
// name and opens no file, whatever the path leads to by then. The module's initialiser, which may
// import modules other threads are importing, runs later, without the lock.
void* preload(PyObject* origin) {
    PyObject* path = PyOS_FSPath(origin);
    PyObject* bytes = path && PyUnicode_Check(path) ? PyUnicode_EncodeFSDefault(path) : nullptr;
    PyObject* sys = lookupModule("sys");
    PyObject* flags = sys ? PyObject_CallMethod(sys, "getdlopenflags", nullptr) : nullptr;
    const long mode = flags && PyLong_Check(flags) ? PyLong_AsLong(flags) : RTLD_NOW;
    void* library = bytes ? dlopen(PyBytes_AS_STRING(bytes), static_cast<int>(mode)) : nullptr;
    Py_XDECREF(flags);
    Py_XDECREF(bytes);
    Py_XDECREF(path);
    PyErr_Clear();
    return library;
}

// A maker may not make the module: the table refuses it, or it is native code from a file the
// script placed. False with the Python error set.
bool makerMayMake(const Entry& entry, CallFrame& frame, PyObject* spec) {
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
    GuardedCallScope scope;
    if (placedByScript(origin)) {
        // Loading runs the file's code natively, out of the guard's sight: refused as a read of it.
        bool ok = false;
        refuseAsRead(normalizePath(origin, ok));
        allowed = false;
    } else if (void* library = preload(origin)) {
        frame.keepLoaded(library);
    } else {
        // The maker's own load would open the path afresh, wherever it leads by then.
        const char* reason = dlerror();
        PyErr_SetString(PyExc_ImportError, reason ? reason : "the extension module cannot be loaded");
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

// mknod and mkfifo raise no audit event: their stand-ins check their path, as a write.
bool unaudited(const Entry& entry) {
    return entry.role == Role::PathCall && (entry.function == "mknod" || entry.function == "mkfifo");
}

bool takesHandle(const Entry& entry) { return entry.role == Role::Opener || unaudited(entry); }

// The folder handle an opener's call names; only an opener's and an unaudited call's are looked into.
PyObject* handleOfVector(const Entry& entry, PyObject* const* args, Py_ssize_t count, PyObject* names) {
    return takesHandle(entry) ? keywordOfVector(args, count, names, "dir_fd") : nullptr;
}

PyObject* handleOfDict(const Entry& entry, PyObject* kwargs) {
    return takesHandle(entry) ? keywordOfDict(kwargs, "dir_fd") : nullptr;
}

// An unaudited call's path, checked as a write; false with the Python error set.
bool writeAllowed(PyObject* path) {
    settleEffects();
    ThreadState& state = threadState();
    ++state.hookDepth;
    PyObject* text = path ? PyOS_FSPath(path) : nullptr;
    const bool allowed = text && checkAccess(text, FileUse::Write, nullptr);
    Py_XDECREF(text);
    --state.hookDepth;
    return allowed;
}

// `handle` is the call's folder handle, for an opener.
bool enter(const Entry& entry, CallFrame& frame, PyObject* first, PyObject* handle = nullptr) {
    switch (entry.role) {
        case Role::Blocked:
            if (!callRefused(entry.module, entry.function)) return true;
            raiseRefusal();
            return false;
        case Role::Maker:
            return makerMayMake(entry, frame, first);
        case Role::PathCall:
            if (!unaudited(entry) || !fileGuardOn() || threadState().hookDepth != 0) return true;
            if (!handle || handle == Py_None) return writeAllowed(first);
            refuseHandleRelative(first, handle);
            return false;
        case Role::Executor:
        case Role::FileOpener:
        case Role::Descriptor:
            return true;
        case Role::Opener:
            if (!fileGuardOn() || !handle || handle == Py_None) return true;
            refuseHandleRelative(first, handle);
            return false;
    }
    return true;
}

// What the real entry point returned, once the module it made or ran has its blocks and the
// descriptor it opened is judged.
PyObject* leave(const Entry& entry, CallFrame& frame, PyObject* first, PyObject* result) {
    if (entry.role == Role::Opener) return judgeDescriptor(frame, result);
    if (!result || (entry.role != Role::Maker && entry.role != Role::Executor)) return result;
    PyObject* module = entry.role == Role::Maker ? result : first;
    if (!module || !PyModule_Check(module)) return result;
    const std::string name = definitionName(module, entry.role == Role::Maker ? first : nullptr);
    if (!applyBlocks(module, name) || !watchDescriptorUsersOf(module, name)) {
        Py_DECREF(result);
        return nullptr;
    }
    return result;
}

// The stand-ins, one per entry and calling convention.
template <size_t N>
PyObject* plainStandIn(PyObject* self, PyObject* argument) {
    const Entry& entry = g_entries[N];
    if (entry.role == Role::Descriptor) {
        if (entry.flags & METH_VARARGS)
            return callTupleWithDescriptors(*entry.descriptors, {TupleCall::Arguments, entry.original}, self, argument,
                                            nullptr);
        const bool one = entry.flags & METH_O;
        return callVectorWithDescriptors(*entry.descriptors,
                                         {one ? VectorCall::One : VectorCall::NoArguments, entry.original}, self,
                                         one ? &argument : nullptr, one ? 1 : 0, nullptr);
    }
    PyObject* first = (entry.flags & METH_O) ? argument : (entry.flags & METH_VARARGS) ? firstOfTuple(argument) : nullptr;
    CallFrame frame(entry.role);
    if (!enter(entry, frame, first)) return nullptr;
    return leave(entry, frame, first, reinterpret_cast<Plain>(entry.original)(self, argument));
}

template <size_t N>
PyObject* keywordsStandIn(PyObject* self, PyObject* args, PyObject* kwargs) {
    const Entry& entry = g_entries[N];
    if (entry.role == Role::Descriptor)
        return callTupleWithDescriptors(*entry.descriptors, {TupleCall::Keywords, entry.original}, self, args, kwargs);
    PyObject* first = firstOfTuple(args);
    CallFrame frame(entry.role);
    if (!enter(entry, frame, first, handleOfDict(entry, kwargs))) return nullptr;
    return leave(entry, frame, first, reinterpret_cast<Keywords>(entry.original)(self, args, kwargs));
}

template <size_t N>
PyObject* fastStandIn(PyObject* self, PyObject* const* args, Py_ssize_t count) {
    const Entry& entry = g_entries[N];
    if (entry.role == Role::Descriptor)
        return callVectorWithDescriptors(*entry.descriptors, {VectorCall::Fast, entry.original}, self, args, count,
                                         nullptr);
    PyObject* first = firstOfVector(args, count);
    CallFrame frame(entry.role);
    if (!enter(entry, frame, first)) return nullptr;
    return leave(entry, frame, first, reinterpret_cast<Fast>(entry.original)(self, args, count));
}

template <size_t N>
PyObject* fastKeywordsStandIn(PyObject* self, PyObject* const* args, Py_ssize_t count, PyObject* names) {
    const Entry& entry = g_entries[N];
    if (entry.role == Role::Descriptor)
        return callVectorWithDescriptors(*entry.descriptors, {VectorCall::FastKeywords, entry.original}, self, args,
                                         count, names);
    PyObject* first = firstOfVector(args, count);
    if (!first && unaudited(entry)) first = keywordOfVector(args, count, names, "path");
    CallFrame frame(entry.role);
    if (!enter(entry, frame, first, handleOfVector(entry, args, count, names))) return nullptr;
    return leave(entry, frame, first, reinterpret_cast<FastKeywords>(entry.original)(self, args, count, names));
}

#if PY_VERSION_HEX >= 0x03090000
// A method that is given the class that defines it (METH_METHOD), with fast arguments and keywords.
template <size_t N>
PyObject* definingClassStandIn(PyObject* self, PyTypeObject* definingClass, PyObject* const* args, size_t count,
                               PyObject* names) {
    const Entry& entry = g_entries[N];
    const auto arguments = static_cast<Py_ssize_t>(count);
    if (entry.role == Role::Descriptor)
        return callVectorWithDescriptors(*entry.descriptors, {VectorCall::DefiningClass, entry.original, definingClass},
                                         self, args, arguments, names);
    PyObject* first = firstOfVector(args, arguments);
    CallFrame frame(entry.role);
    if (!enter(entry, frame, first, handleOfVector(entry, args, arguments, names))) return nullptr;
    return leave(entry, frame, first, reinterpret_cast<DefiningClass>(entry.original)(self, definingClass, args, count, names));
}
#endif

template <size_t N>
PyObject* constructorStandIn(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    const Entry& entry = g_entries[N];
    if (entry.role == Role::Descriptor)
        return callTupleWithDescriptors(*entry.descriptors, {TupleCall::Constructor, entry.original},
                                        reinterpret_cast<PyObject*>(type), args, kwargs);
    CallFrame frame(entry.role);
    if (!enter(entry, frame, nullptr)) return nullptr;
    return reinterpret_cast<Constructor>(entry.original)(type, args, kwargs);
}

template <size_t N>
int initialiserStandIn(PyObject* self, PyObject* args, PyObject* kwargs) {
    const Entry& entry = g_entries[N];
    if (entry.role == Role::Descriptor) {
        PyObject* result =
            callTupleWithDescriptors(*entry.descriptors, {TupleCall::Initializer, entry.original}, self, args, kwargs);
        Py_XDECREF(result);
        return result ? 0 : -1;
    }
    // FileIO(file, mode, closefd, opener)
    PyObject* opener = args && PyTuple_Check(args) && PyTuple_GET_SIZE(args) > 3 ? PyTuple_GET_ITEM(args, 3)
                                                                                : keywordOfDict(kwargs, "opener");
    CallFrame frame(entry.role);
    return judgeFileObject(frame, self, reinterpret_cast<Initialiser>(entry.original)(self, args, kwargs),
                           opener && opener != Py_None);
}

// Every stand-in, by calling convention and entry.
struct StandIns {
    std::array<void*, kEntries> plain, keywords, fast, fastKeywords, definingClass, constructor, initialiser;
    std::unordered_set<void*> all;

    StandIns() : StandIns(std::make_index_sequence<kEntries>()) {}

    template <size_t... I>
    explicit StandIns(std::index_sequence<I...>)
        : plain{{reinterpret_cast<void*>(&plainStandIn<I>)...}},
          keywords{{reinterpret_cast<void*>(&keywordsStandIn<I>)...}},
          fast{{reinterpret_cast<void*>(&fastStandIn<I>)...}},
          fastKeywords{{reinterpret_cast<void*>(&fastKeywordsStandIn<I>)...}},
#if PY_VERSION_HEX >= 0x03090000
          definingClass{{reinterpret_cast<void*>(&definingClassStandIn<I>)...}},
#else
          definingClass{},
#endif
          constructor{{reinterpret_cast<void*>(&constructorStandIn<I>)...}},
          initialiser{{reinterpret_cast<void*>(&initialiserStandIn<I>)...}} {
        for (const auto* table : {&plain, &keywords, &fast, &fastKeywords, &definingClass, &constructor, &initialiser})
            all.insert(table->begin(), table->end());
        all.erase(nullptr);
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
#endif
#if PY_VERSION_HEX >= 0x03090000
        case METH_METHOD | METH_FASTCALL | METH_KEYWORDS:
            return made.definingClass[slot];
#endif
#if PY_VERSION_HEX < 0x03070000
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
// constructor or initialiser slot), unless one is there already. Each entry point takes an entry for good: a type
// made afresh with its module (one that keeps its types in the module's state) takes one more, and
// past the last entry no such module is made.
bool standInFront(void** where, Role role, const std::string& module, const std::string& function, int flags,
                  Slot kind, const DescriptorFunction* descriptors = nullptr) {
    if (standIns().all.count(*where)) return true;
    if (g_entryCount == kEntries) {
        PyErr_SetString(PyExc_RuntimeError, "no more entry points can be blocked");
        return false;
    }
    const size_t slot = g_entryCount;
    void* standIn = kind == Slot::Constructor    ? standIns().constructor[slot]
                    : kind == Slot::Initialiser ? standIns().initialiser[slot]
                                                : methodStandIn(flags, slot);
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
    entry.descriptors = descriptors;
    ++g_entryCount;
    if (!storePointer(where, standIn)) {
        PyErr_Format(PyExc_RuntimeError, "the entry point of %s.%s cannot be replaced", module.c_str(), function.c_str());
        return false;
    }
    return true;
}

bool standInFrontOfDefinition(PyMethodDef* definition, Role role, const std::string& module, const std::string& name,
                              const DescriptorFunction* descriptors = nullptr) {
    return standInFront(reinterpret_cast<void**>(&definition->ml_meth), role, module, name, definition->ml_flags,
                        Slot::Method, descriptors);
}

bool standInFrontOfMethod(PyObject* function, Role role, const std::string& module, const std::string& name) {
    return standInFrontOfDefinition(reinterpret_cast<PyCFunctionObject*>(function)->m_ml, role, module, name);
}

// A type called through its own vectorcall would skip its constructor and initialiser slots.
bool dropTypeVectorcall(PyTypeObject* type, const std::string& module, const std::string& function) {
#if PY_VERSION_HEX >= 0x03090000
    if (type->tp_vectorcall && !storePointer(reinterpret_cast<void*>(&type->tp_vectorcall), nullptr)) {
        PyErr_Format(PyExc_RuntimeError, "the call of %s.%s cannot be replaced", module.c_str(), function.c_str());
        return false;
    }
#else
    (void)type;
    (void)module;
    (void)function;
#endif
    return true;
}

// Stands in front of one descriptor function of the module; a name the module lacks is skipped, and
// an entry point that has a stand-in already keeps it (posix.chdir's, whose audit event the guard
// checks). False with the Python error set.
bool watchDescriptorUser(PyObject* module, const DescriptorFunction& row) {
    const std::string name = row.function;
    const size_t dot = name.find('.');
    PyObject* found = PyObject_GetAttrString(module, name.substr(0, dot).c_str());
    if (!found) {
        PyErr_Clear();
        return true;
    }
    PyObject* item = unforwarded(found);
    Py_INCREF(item);
    Py_DECREF(found);
    bool watched = true;
    if (dot == std::string::npos) {
        if (PyCFunction_Check(item))
            watched = standInFrontOfDefinition(reinterpret_cast<PyCFunctionObject*>(item)->m_ml, Role::Descriptor,
                                               row.module, name, &row);
    } else if (PyType_Check(item)) {
        auto* type = reinterpret_cast<PyTypeObject*>(item);
        const std::string member = name.substr(dot + 1);
        // A type its module leaves to be readied at its first use (3.6's _socket.socket) has no
        // methods in its dictionary until then: it is readied now, as that use would ready it.
        if (PyType_Ready(type) < 0) {
            watched = false;
        } else if (member == "__new__" || member == "__init__") {
            const bool constructor = member == "__new__";
            void** where = constructor ? reinterpret_cast<void**>(&type->tp_new) : reinterpret_cast<void**>(&type->tp_init);
            watched = *where && standInFront(where, Role::Descriptor, row.module, name, 0,
                                             constructor ? Slot::Constructor : Slot::Initialiser, &row) &&
                      dropTypeVectorcall(type, row.module, name);
            // type.__init__, which a subclass's __init__ calls, keeps the function the slot had when
            // the type was made; it gets the stand-in as well. (__new__ reads the slot when called.)
            PyObject* wrapper = type->tp_dict ? PyDict_GetItemString(type->tp_dict, "__init__") : nullptr;
            if (watched && !constructor && wrapper && Py_TYPE(wrapper) == &PyWrapperDescr_Type) {
                void** wrapped = &reinterpret_cast<PyWrapperDescrObject*>(wrapper)->d_wrapped;
                if (*wrapped != *where && !storePointer(reinterpret_cast<void*>(wrapped), *where)) {
                    PyErr_Format(PyExc_RuntimeError, "%s.%s cannot be watched", row.module, name.c_str());
                    watched = false;
                }
            }
        } else {
            PyObject* method = type->tp_dict ? PyDict_GetItemString(type->tp_dict, member.c_str()) : nullptr;
            if (method && (Py_TYPE(method) == &PyMethodDescr_Type || Py_TYPE(method) == &PyClassMethodDescr_Type))
                watched = standInFrontOfDefinition(reinterpret_cast<PyMethodDescrObject*>(method)->d_method,
                                                   Role::Descriptor, row.module, name, &row);
        }
    }
    Py_DECREF(item);
    return watched;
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
    if (!standInFront(reinterpret_cast<void**>(&type->tp_new), Role::Blocked, module, function, 0, Slot::Constructor))
        return false;
    return dropTypeVectorcall(type, module, function);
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

bool watchDescriptorUsersOf(PyObject* module, const std::string& name) {
    size_t count = 0;
    const DescriptorFunction* rows = descriptorFunctions(count);
    for (size_t i = 0; i < count; ++i)
        if (name == rows[i].module && !watchDescriptorUser(module, rows[i])) return false;
    return true;
}

bool watchDescriptorUsers(std::string& failure) {
    if (!keepFileObjectFlags(failure)) return false;
    size_t count = 0;
    const DescriptorFunction* rows = descriptorFunctions(count);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && std::strcmp(rows[i].module, rows[i - 1].module) == 0) continue;
        PyObject* module = PyImport_ImportModule(rows[i].module);
        if (!module) {
            PyErr_Clear();  // a module this interpreter lacks
            continue;
        }
        const bool watched = watchDescriptorUsersOf(module, rows[i].module);
        Py_DECREF(module);
        if (!watched) {
            failure = std::string("the descriptor functions of ") + rows[i].module +
                      " cannot be watched: " + takePythonError();
            return false;
        }
    }
    return true;
}

namespace {

// The path operations that change names or files and return no descriptor: each runs under the
// guarded-call lock. The working folder's changes too, as a relative path is checked against it.
const char* const kPathCalls[] = {"rename", "replace", "link", "symlink", "unlink", "remove", "rmdir",
                                  "mkdir",  "chmod",   "chown", "lchown",  "utime",  "truncate",
                                  "mknod",  "mkfifo",  "setxattr", "removexattr", "chdir", "fchdir"};

bool watchPosixCall(PyObject* posix, const char* name, Role role) {
    PyObject* function = PyObject_GetAttrString(posix, name);
    if (!function) {  // a call this system's posix lacks
        PyErr_Clear();
        return true;
    }
    const bool watched = PyCFunction_Check(function) && standInFrontOfMethod(function, role, "posix", name);
    Py_DECREF(function);
    return watched;
}

bool watchFileOpener() {
    PyObject* io = lookupModule("_io");
    PyObject* type = io ? PyObject_GetAttrString(io, "FileIO") : nullptr;
    if (!type || !PyType_Check(type)) {
        Py_XDECREF(type);
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "_io.FileIO is not a type");
        return false;
    }
    auto* fileType = reinterpret_cast<PyTypeObject*>(type);
    if (!g_fileNumber) g_fileNumber = PyObject_GetAttrString(type, "fileno");
    if (!g_fileClose) g_fileClose = PyObject_GetAttrString(type, "close");
    bool watched = g_fileNumber && g_fileClose &&
                   standInFront(reinterpret_cast<void**>(&fileType->tp_init), Role::FileOpener, "_io", "FileIO", 0,
                                Slot::Initialiser);
    // FileIO.__init__ called directly calls the entry point its descriptor was made with.
    PyObject* init = watched ? PyObject_GetAttrString(type, "__init__") : nullptr;
    if (init && Py_TYPE(init) == &PyWrapperDescr_Type) {
        auto* descriptor = reinterpret_cast<PyWrapperDescrObject*>(init);
        if (descriptor->d_wrapped != reinterpret_cast<void*>(fileType->tp_init))
            watched = storePointer(&descriptor->d_wrapped, reinterpret_cast<void*>(fileType->tp_init));
    }
    Py_XDECREF(init);
    Py_DECREF(type);
    return watched && !PyErr_Occurred();
}

}  // namespace

bool watchPathCalls(std::string& failure) {
    PyObject* posix = lookupModule("posix");
    bool watched = posix && watchPosixCall(posix, "open", Role::Opener);
    for (const char* name : kPathCalls) watched = watched && watchPosixCall(posix, name, Role::PathCall);
    watched = watched && watchFileOpener();
    if (watched) return true;
    failure = "the file functions cannot be watched: " + takePythonError();
    return false;
}

}  // namespace detail
}  // namespace pyguard
