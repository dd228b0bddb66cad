// Function blocks: named functions of named modules are replaced in their module by wrappers that
// ask the call check before each call.
#include "python/scriptguard.h"
#include "python/scriptguard_detail.h"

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

PyObject* funcWrapCall(PyObject* self, PyObject* args, PyObject* kwargs) {
    auto* wrap = reinterpret_cast<FuncWrap*>(self);
    CallCheck check;
    {
        std::lock_guard<std::mutex> lock(g_callCheckLock);
        check = g_callCheck;
    }
    if (check) {
        bool allowed = false;
        try {
            allowed = check(wrap->qualified ? wrap->qualified : "");
        } catch (...) {
            allowed = false;
        }
        if (!allowed) {
            raiseRefusal();
            return nullptr;
        }
        threadState().refusal.clear();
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

// Replaces the function in the module's namespace by its wrapper; a missing, already wrapped or
// uncallable item is left alone. False, with the Python error set, when the wrapper cannot be made
// or stored.
bool wrapFunction(PyObject* dict, const std::string& function, const std::string& module) {
    PyObject* item = PyDict_GetItemString(dict, function.c_str());
    if (!item || Py_TYPE(item) == g_funcWrapType || !PyCallable_Check(item)) return true;
    PyObject* wrapper = newFuncWrap(item, module, function);
    if (!wrapper) return false;
    const int stored = PyDict_SetItemString(dict, function.c_str(), wrapper);
    Py_DECREF(wrapper);
    return stored == 0;
}

bool wrapModuleFunctions(const std::string& module) {
    PyObject* imported = lookupModule(module.c_str());
    if (!imported) return true;
    std::vector<std::string> functions;
    {
        std::lock_guard<std::recursive_mutex> lock(g_blocksLock);
        const auto entry = g_blocks.find(module);
        if (entry == g_blocks.end()) return true;
        functions = entry->second;
    }
    PyObject* dict = PyObject_GetAttrString(imported, "__dict__");
    if (!dict || !PyDict_Check(dict)) {
        Py_XDECREF(dict);
        PyErr_Clear();
        return true;
    }
    bool wrapped = true;
    for (const auto& function : functions) {
        wrapped = wrapFunction(dict, function, module);
        if (!wrapped) break;
    }
    Py_DECREF(dict);
    return wrapped;
}

}  // namespace

namespace detail {

bool wrapIfBlocked(const std::string& moduleName) {
    {
        std::lock_guard<std::recursive_mutex> lock(g_blocksLock);
        if (g_blocks.find(moduleName) == g_blocks.end()) return true;
    }
    return wrapModuleFunctions(moduleName);
}

}  // namespace detail

bool setFunctionBlocks(FunctionBlocks blocks, CallCheck check, std::string& failure) {
    if (!g_funcWrapType && !(g_funcWrapType = detail::createType(g_funcWrapSpec))) {
        failure = "the function wrapper's type cannot be created: " + detail::takePythonError();
        return false;
    }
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
    for (const auto& module : modules) {
        if (!wrapModuleFunctions(module)) {
            failure = "the blocked functions of " + module + " cannot be wrapped: " + detail::takePythonError();
            return false;
        }
    }
    return true;
}

}  // namespace pyguard
