// The import finder at the head of sys.meta_path. It asks the interpreter's other finders for the
// spec of each module about to load and runs the module check on what a script imports itself:
// not on an import made while a watched module body runs, nor on a submodule of a package already
// loaded, so that a white list names the modules a script imports and not every module behind
// them. It puts a proxy around every spec's loader, checked or not, so that the guard sees each
// module body run and applies the function blocks to it.
#include "python/scriptguard.h"
#include "python/scriptguard_detail.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace pyguard {
namespace {

std::mutex g_moduleCheckLock;
ModuleCheck g_moduleCheck;

std::atomic<bool> g_finderInstalled{false};
PyTypeObject* g_finderType = nullptr;
PyTypeObject* g_loaderProxyType = nullptr;
PyTypeObject* g_execWrapType = nullptr;
PyObject* g_finder = nullptr;

struct LoaderProxy {
    PyObject_HEAD PyObject* loader;
};

struct ExecWrap {
    PyObject_HEAD PyObject* execModule;
};

template <typename Instance, PyObject* Instance::*Field>
void releaseAndFree(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    Py_CLEAR(reinterpret_cast<Instance*>(self)->*Field);
    type->tp_free(self);
    Py_DECREF(type);
}

// An instance of one of the guard's types holding `held` (a new reference is taken), or null with
// the Python error set.
template <typename Instance, PyObject* Instance::*Field>
PyObject* newHolder(PyTypeObject* type, PyObject* held) {
    PyObject* self = type->tp_alloc(type, 0);
    if (!self) return nullptr;
    Py_INCREF(held);
    reinterpret_cast<Instance*>(self)->*Field = held;
    return self;
}

bool isGuardFinder(PyObject* entry) { return g_finderType && Py_TYPE(entry) == g_finderType; }

// The first spec another finder of sys.meta_path gives, or None. A finder that fails is skipped,
// unless what it raised is no ordinary error (a stop request, an exit): that goes on up, and the
// result is null.
PyObject* findSpecElsewhere(PyObject* fullname, PyObject* path, PyObject* target) {
    PyObject* metaPath = PySys_GetObject("meta_path");
    // A snapshot: a finder may change sys.meta_path while it is asked.
    PyObject* finders = metaPath ? PySequence_List(metaPath) : nullptr;
    if (!finders) {
        PyErr_Clear();
        Py_RETURN_NONE;
    }
    PyObject* found = nullptr;
    // The finders' scans of the module folders are the import system's own file access.
    ThreadState& state = threadState();
    ++state.findDepth;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(finders) && !found; ++i) {
        PyObject* entry = PyList_GET_ITEM(finders, i);
        if (isGuardFinder(entry)) continue;
        PyObject* method = PyObject_GetAttrString(entry, "find_spec");
        PyObject* spec = method ? PyObject_CallFunctionObjArgs(method, fullname, path, target, nullptr) : nullptr;
        Py_XDECREF(method);
        if (spec == Py_None) {
            Py_DECREF(spec);
        } else if (spec) {
            found = spec;
        } else if (!PyErr_ExceptionMatches(PyExc_Exception)) {
            --state.findDepth;
            Py_DECREF(finders);
            return nullptr;
        } else {
            PyErr_Clear();
        }
    }
    --state.findDepth;
    Py_DECREF(finders);
    if (found) return found;
    Py_RETURN_NONE;
}

// The class name of a spec's loader; BuiltinImporter and FrozenImporter serve as loaders in the
// form of their classes, whose own name is taken.
std::string loaderClassName(PyObject* spec) {
    std::string name;
    PyObject* loader = PyObject_GetAttrString(spec, "loader");
    if (loader && loader != Py_None) {
        PyObject* type = PyType_Check(loader) ? loader : reinterpret_cast<PyObject*>(Py_TYPE(loader));
        PyObject* typeName = PyObject_GetAttrString(type, "__name__");
        PyObject* text = typeName ? PyObject_Str(typeName) : nullptr;
        name = detail::utf8Of(text);
        Py_XDECREF(text);
        Py_XDECREF(typeName);
    }
    Py_XDECREF(loader);
    PyErr_Clear();
    return name;
}

bool endsWith(const std::string& text, const char* suffix) {
    const std::string tail(suffix);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// An import the module check leaves alone: one made by a module body the guard watches (which
// passed the check, or was itself imported that way), or a submodule whose top-level package is
// loaded already (and was checked when it loaded).
bool checkSkipped(const std::string& name) {
    if (threadState().execDepth > 0) return true;
    const size_t dot = name.find('.');
    return dot != std::string::npos && lookupModule(name.substr(0, dot).c_str()) != nullptr;
}

// Runs the module check for the module spec; false refuses the import (the refusal text, if any, is in
// the thread's record).
bool moduleAllowed(const std::string& name, PyObject* spec) {
    ModuleCheck check;
    {
        std::lock_guard<std::mutex> lock(g_moduleCheckLock);
        check = g_moduleCheck;
    }
    if (!check) return true;
    bool allowed = false;
    try {
        allowed = check(name, classifySpec(spec), specOrigin(spec));
    } catch (...) {
        allowed = false;
    }
    if (allowed) threadState().refusal.clear();
    return allowed;
}

// Replaces spec.loader by a proxy when the loader runs module bodies through exec_module. False,
// with the Python error set, when the proxy cannot be put in place: the module must not run
// unwatched.
bool proxyLoader(PyObject* spec) {
    PyObject* loader = PyObject_GetAttrString(spec, "loader");
    if (!loader) {
        PyErr_Clear();
        return true;
    }
    bool proxied = true;
    if (loader != Py_None && Py_TYPE(loader) != g_loaderProxyType && PyObject_HasAttrString(loader, "exec_module")) {
        PyObject* proxy = newHolder<LoaderProxy, &LoaderProxy::loader>(g_loaderProxyType, loader);
        proxied = proxy && PyObject_SetAttrString(spec, "loader", proxy) == 0;
        Py_XDECREF(proxy);
    }
    Py_DECREF(loader);
    return proxied;
}

PyObject* findSpec(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"fullname", "path", "target", nullptr};
    PyObject* fullname = nullptr;
    PyObject* path = Py_None;
    PyObject* target = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|OO", const_cast<char**>(keywords), &fullname, &path, &target))
        return nullptr;
    if (!PyUnicode_Check(fullname)) Py_RETURN_NONE;
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(fullname, &size);
    if (!text) return nullptr;
    const std::string name(text, static_cast<size_t>(size));

    PyObject* spec = findSpecElsewhere(fullname, path, target);
    if (!spec || spec == Py_None) return spec;
    if (!checkSkipped(name) && !moduleAllowed(name, spec)) {
        Py_DECREF(spec);
        raiseRefusal();
        return nullptr;
    }
    if (!proxyLoader(spec)) {
        Py_DECREF(spec);
        return nullptr;
    }
    return spec;
}

PyObject* finderRepr(PyObject*) { return PyUnicode_FromString("<_specfinder>"); }

PyMethodDef g_finderMethods[] = {
    {"find_spec", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(findSpec)), METH_VARARGS | METH_KEYWORDS,
     "the spec of a module that may be imported"},
    {nullptr, nullptr, 0, nullptr}};

PyType_Slot g_finderSlots[] = {{Py_tp_doc, const_cast<char*>("import finder")},
                               {Py_tp_methods, g_finderMethods},
                               {Py_tp_repr, reinterpret_cast<void*>(finderRepr)},
                               {Py_tp_new, reinterpret_cast<void*>(detail::refuseInstantiation)},
                               {Py_tp_alloc, reinterpret_cast<void*>(PyType_GenericAlloc)},
                               {Py_tp_free, reinterpret_cast<void*>(PyObject_Free)},
                               {0, nullptr}};
PyType_Spec g_finderSpec = {"_specfinder", sizeof(PyObject), 0, Py_TPFLAGS_DEFAULT, g_finderSlots};

// The module body runs with the thread's execDepth raised, the loader free to read the module's
// own files; then the function blocks apply to it.
PyObject* execWrapCall(PyObject* self, PyObject* args, PyObject* kwargs) {
    std::string name;
    PyObject* module = PyTuple_Check(args) && PyTuple_GET_SIZE(args) >= 1 ? PyTuple_GET_ITEM(args, 0) : nullptr;
    if (module) {
        PyObject* moduleName = PyObject_GetAttrString(module, "__name__");
        name = detail::utf8Of(moduleName);
        Py_XDECREF(moduleName);
        PyErr_Clear();
    }
    PyObject* execModule = reinterpret_cast<ExecWrap*>(self)->execModule;
    PyObject* loader = PyMethod_Check(execModule) ? PyMethod_GET_SELF(execModule) : nullptr;
    ThreadState& state = threadState();
    ++state.execDepth;
    PyObject* result = nullptr;
    {
        const detail::LoaderReadScope loaderReads(module, loader);
        result = PyObject_Call(reinterpret_cast<ExecWrap*>(self)->execModule, args, kwargs);
    }
    if (state.execDepth > 0) --state.execDepth;
    if (result && !name.empty() && !detail::wrapIfBlocked(name)) {
        Py_DECREF(result);
        return nullptr;
    }
    return result;
}

PyType_Slot g_execWrapSlots[] = {{Py_tp_call, reinterpret_cast<void*>(execWrapCall)},
                                 {Py_tp_dealloc, reinterpret_cast<void*>(releaseAndFree<ExecWrap, &ExecWrap::execModule>)},
                                 {Py_tp_new, reinterpret_cast<void*>(detail::refuseInstantiation)},
                                 {Py_tp_alloc, reinterpret_cast<void*>(PyType_GenericAlloc)},
                                 {Py_tp_free, reinterpret_cast<void*>(PyObject_Free)},
                                 {0, nullptr}};
PyType_Spec g_execWrapSpec = {"_guard_execwrap", sizeof(ExecWrap), 0, Py_TPFLAGS_DEFAULT, g_execWrapSlots};

// exec_module comes wrapped; every other attribute is the real loader's.
PyObject* loaderProxyGetAttr(PyObject* self, PyObject* name) {
    PyObject* loader = reinterpret_cast<LoaderProxy*>(self)->loader;
    PyObject* attribute = PyObject_GetAttr(loader, name);
    if (!attribute || !PyUnicode_Check(name) || PyUnicode_CompareWithASCIIString(name, "exec_module") != 0)
        return attribute;
    PyObject* wrapped = newHolder<ExecWrap, &ExecWrap::execModule>(g_execWrapType, attribute);
    Py_DECREF(attribute);
    return wrapped;
}

PyType_Slot g_loaderProxySlots[] = {
    {Py_tp_getattro, reinterpret_cast<void*>(loaderProxyGetAttr)},
    {Py_tp_dealloc, reinterpret_cast<void*>(releaseAndFree<LoaderProxy, &LoaderProxy::loader>)},
    {Py_tp_new, reinterpret_cast<void*>(detail::refuseInstantiation)},
    {Py_tp_alloc, reinterpret_cast<void*>(PyType_GenericAlloc)},
    {Py_tp_free, reinterpret_cast<void*>(PyObject_Free)},
    {0, nullptr}};
PyType_Spec g_loaderProxySpec = {"_guard_loaderproxy", sizeof(LoaderProxy), 0, Py_TPFLAGS_DEFAULT,
                                 g_loaderProxySlots};

// Each type once; one that failed is tried again at the next call.
bool createFinderTypes() {
    const std::pair<PyTypeObject**, PyType_Spec*> types[] = {
        {&g_finderType, &g_finderSpec}, {&g_loaderProxyType, &g_loaderProxySpec}, {&g_execWrapType, &g_execWrapSpec}};
    for (const auto& type : types)
        if (!*type.first && !(*type.first = detail::createType(*type.second))) return false;
    return true;
}

// Inserts the one finder at the head of sys.meta_path, once. A failed insertion is tried again
// at the next call.
bool installFinder(std::string& failure) {
    if (g_finderInstalled.exchange(true)) return true;
    if (!g_finder) g_finder = g_finderType->tp_alloc(g_finderType, 0);
    PyObject* metaPath = PySys_GetObject("meta_path");
    if (!g_finder) {
        failure = "the import finder cannot be created: " + detail::takePythonError();
    } else if (!metaPath || !PyList_Check(metaPath)) {
        failure = "sys.meta_path is not a list";
    } else if (PyList_Insert(metaPath, 0, g_finder) != 0) {
        failure = "the import finder cannot be inserted into sys.meta_path: " + detail::takePythonError();
    } else {
        return true;
    }
    PyErr_Clear();
    g_finderInstalled = false;
    return false;
}

}  // namespace

bool installImportGuard(ModuleCheck check, std::string& failure) {
    if (!createFinderTypes()) {
        failure = "the import guard's types cannot be created: " + detail::takePythonError();
        return false;
    }
    if (!installFinder(failure)) return false;
    std::lock_guard<std::mutex> lock(g_moduleCheckLock);
    g_moduleCheck = std::move(check);
    return true;
}

std::string specOrigin(PyObject* spec) {
    PyObject* origin = PyObject_GetAttrString(spec, "origin");
    std::string text;
    if (origin && origin != Py_None) {
        PyObject* asText = PyObject_Str(origin);
        text = detail::utf8Of(asText);
        Py_XDECREF(asText);
    }
    Py_XDECREF(origin);
    PyErr_Clear();
    return text;
}

std::string classifySpec(PyObject* spec) {
    const std::string loader = loaderClassName(spec);
    if (loader == "ExtensionFileLoader") return "extension";
    if (loader == "BuiltinImporter") return "builtin";
    if (loader == "FrozenImporter") return "frozen";
    if (loader == "NamespaceLoader" || loader == "NamespacePath") return "namespace";
    if (loader == "SourceFileLoader" || loader == "SourcelessFileLoader") return "python";
    const std::string origin = specOrigin(spec);
    if (endsWith(origin, ".pyd") || endsWith(origin, ".so") || endsWith(origin, ".dll")) return "extension";
    if (!origin.empty()) return "python";
    PyObject* locations = PyObject_GetAttrString(spec, "submodule_search_locations");
    const bool package = locations && locations != Py_None;
    Py_XDECREF(locations);
    PyErr_Clear();
    return package ? "namespace" : "builtin";
}

}  // namespace pyguard
