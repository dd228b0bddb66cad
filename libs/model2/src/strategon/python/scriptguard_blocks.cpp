// Function blocks: named functions of named modules refuse their calls unless the call check lets
// them through. A built-in function or type is blocked where the interpreter keeps its C entry
// point (scriptguard_native.cpp); a function of Python code is replaced in its module by a wrapper
// that keeps it as __wrapped__ (its reads go through the file-access guard anyway).
#include "python/scriptguard.h"
#include "python/scriptguard_detail.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace pyguard {
namespace {

std::mutex g_callCheckLock;
CallCheck g_callCheck;

std::recursive_mutex g_blocksLock;
FunctionBlocks g_blocks;

PyTypeObject* g_funcWrapType = nullptr;

struct FuncWrap {
    PyObject_HEAD PyObject* wrapped;
    PyObject* name;
    PyObject* qualname;
    char* qualified;  // the qualified name as C text, for the check
};

void funcWrapDealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    auto* wrap = reinterpret_cast<FuncWrap*>(self);
    Py_CLEAR(wrap->wrapped);
    Py_CLEAR(wrap->name);
    Py_CLEAR(wrap->qualname);
    PyMem_Free(wrap->qualified);
    wrap->qualified = nullptr;
    type->tp_free(self);
    Py_DECREF(type);
}

// Whether the call check lets the qualified name through; false with the refusal text set.
bool checkAllows(const std::string& qualified) {
    CallCheck check;
    {
        std::lock_guard<std::mutex> lock(g_callCheckLock);
        check = g_callCheck;
    }
    if (!check) return true;
    bool allowed = false;
    try {
        allowed = check(qualified);
    } catch (...) {
        allowed = false;
    }
    if (allowed) threadState().refusal.clear();
    return allowed;
}

bool listed(const std::string& module, const std::string& function) {
    std::lock_guard<std::recursive_mutex> lock(g_blocksLock);
    const auto entry = g_blocks.find(module);
    return entry != g_blocks.end() &&
           std::find(entry->second.begin(), entry->second.end(), function) != entry->second.end();
}

PyObject* funcWrapCall(PyObject* self, PyObject* args, PyObject* kwargs) {
    auto* wrap = reinterpret_cast<FuncWrap*>(self);
    if (!checkAllows(wrap->qualified ? wrap->qualified : "")) {
        raiseRefusal();
        return nullptr;
    }
    return PyObject_Call(wrap->wrapped, args, kwargs);
}

// __name__, __qualname__ and __wrapped__ are the wrapper's own; the rest is looked up as usual.
PyObject* funcWrapGetAttr(PyObject* self, PyObject* name) {
    auto* wrap = reinterpret_cast<FuncWrap*>(self);
    if (PyUnicode_Check(name)) {
        const std::pair<const char*, PyObject*> own[] = {
            {"__name__", wrap->name}, {"__qualname__", wrap->qualname}, {"__wrapped__", wrap->wrapped}};
        for (const auto& attribute : own) {
            if (PyUnicode_CompareWithASCIIString(name, attribute.first) == 0) {
                Py_INCREF(attribute.second);
                return attribute.second;
            }
        }
    }
    return PyObject_GenericGetAttr(self, name);
}

PyType_Slot g_funcWrapSlots[] = {{Py_tp_call, reinterpret_cast<void*>(funcWrapCall)},
                                 {Py_tp_getattro, reinterpret_cast<void*>(funcWrapGetAttr)},
                                 {Py_tp_dealloc, reinterpret_cast<void*>(funcWrapDealloc)},
                                 {Py_tp_new, reinterpret_cast<void*>(detail::refuseInstantiation)},
                                 {Py_tp_alloc, reinterpret_cast<void*>(PyType_GenericAlloc)},
                                 {Py_tp_free, reinterpret_cast<void*>(PyObject_Free)},
                                 {0, nullptr}};
PyType_Spec g_funcWrapSpec = {"_guard_funcwrap", sizeof(FuncWrap), 0, Py_TPFLAGS_DEFAULT, g_funcWrapSlots};

// A wrapper of `wrapped` named by module and function, or null with the Python error set.
PyObject* newFuncWrap(PyObject* wrapped, const std::string& module, const std::string& function) {
    const std::string qualified = module + "." + function;
    PyObject* self = g_funcWrapType->tp_alloc(g_funcWrapType, 0);
    if (!self) return nullptr;
    auto* wrap = reinterpret_cast<FuncWrap*>(self);
    Py_INCREF(wrapped);
    wrap->wrapped = wrapped;
    wrap->name = PyUnicode_FromStringAndSize(function.data(), static_cast<Py_ssize_t>(function.size()));
    wrap->qualname = PyUnicode_FromStringAndSize(qualified.data(), static_cast<Py_ssize_t>(qualified.size()));
    wrap->qualified = static_cast<char*>(PyMem_Malloc(qualified.size() + 1));
    if (!wrap->name || !wrap->qualname || !wrap->qualified) {
        if (!wrap->qualified) PyErr_NoMemory();
        Py_DECREF(self);
        return nullptr;
    }
    qualified.copy(wrap->qualified, qualified.size());
    wrap->qualified[qualified.size()] = '\0';
    return self;
}

// Blocks the item stored under the function's name in the module's namespace; a missing,
// already wrapped or uncallable item is left alone. False, with the Python error set, when the
// block cannot be put in place.
bool blockItem(PyObject* dict, const std::string& function, const std::string& module) {
    if (function == kWholeModule) return true;
    PyObject* item = PyDict_GetItemString(dict, function.c_str());
    if (!item || Py_TYPE(item) == g_funcWrapType || !PyCallable_Check(item)) return true;
    if (PyCFunction_Check(item) || PyType_Check(item)) return detail::blockNative(item, module, function);
    PyObject* wrapper = newFuncWrap(item, module, function);
    if (!wrapper) return false;
    const int stored = PyDict_SetItemString(dict, function.c_str(), wrapper);
    Py_DECREF(wrapper);
    return stored == 0;
}

}  // namespace

namespace detail {

bool applyBlocks(PyObject* module, const std::string& name) {
    std::vector<std::string> functions;
    {
        std::lock_guard<std::recursive_mutex> lock(g_blocksLock);
        const auto entry = g_blocks.find(name);
        if (entry == g_blocks.end()) return true;
        functions = entry->second;
    }
    PyObject* dict = PyObject_GetAttrString(module, "__dict__");
    if (!dict || !PyDict_Check(dict)) {
        Py_XDECREF(dict);
        PyErr_Clear();
        return true;
    }
    bool blocked = true;
    for (const auto& function : functions) {
        blocked = blockItem(dict, function, name);
        if (!blocked) break;
    }
    Py_DECREF(dict);
    return blocked;
}

bool wrapIfBlocked(const std::string& moduleName) {
    PyObject* module = lookupModule(moduleName.c_str());
    return !module || applyBlocks(module, moduleName);
}

bool callRefused(const std::string& module, const std::string& function) {
    return listed(module, function) && !checkAllows(module + "." + function);
}

bool moduleRefused(const std::string& module) { return listed(module, kWholeModule) && !checkAllows(module); }

}  // namespace detail

bool setFunctionBlocks(FunctionBlocks blocks, CallCheck check, std::string& failure) {
    if (!g_funcWrapType && !(g_funcWrapType = detail::createType(g_funcWrapSpec))) {
        failure = "the function wrapper's type cannot be created: " + detail::takePythonError();
        return false;
    }
    static bool makersWatched = false;
    if (!makersWatched && !(makersWatched = detail::watchModuleMakers(failure))) return false;
    {
        std::lock_guard<std::mutex> lock(g_callCheckLock);
        g_callCheck = std::move(check);
    }
    std::vector<std::string> modules;
    {
        std::lock_guard<std::recursive_mutex> lock(g_blocksLock);
        g_blocks = std::move(blocks);
        for (const auto& entry : g_blocks) modules.push_back(entry.first);
    }
    // Modules of the table already loaded, under their own names and under others (posix's
    // functions are os's too, a module may be loaded as a submodule).
    PyObject* loaded = PySys_GetObject("modules");
    PyObject* snapshot = loaded && PyDict_Check(loaded) ? PyDict_Values(loaded) : nullptr;
    for (Py_ssize_t i = 0; snapshot && i < PyList_GET_SIZE(snapshot); ++i) {
        PyObject* module = PyList_GET_ITEM(snapshot, i);
        if (!PyModule_Check(module)) continue;
        PyModuleDef* definition = PyModule_GetDef(module);
        PyErr_Clear();
        PyObject* nameObject = PyModule_GetNameObject(module);
        const std::string name = detail::utf8Of(nameObject);
        Py_XDECREF(nameObject);
        PyErr_Clear();
        for (const std::string& listedName : {name, std::string(definition && definition->m_name ? definition->m_name : "")}) {
            if (listedName.empty() || std::find(modules.begin(), modules.end(), listedName) == modules.end()) continue;
            if (!detail::applyBlocks(module, listedName)) {
                failure = "the blocked functions of " + listedName + " cannot be blocked: " + detail::takePythonError();
                Py_DECREF(snapshot);
                return false;
            }
        }
    }
    Py_XDECREF(snapshot);
    PyErr_Clear();
    return true;
}

}  // namespace pyguard
