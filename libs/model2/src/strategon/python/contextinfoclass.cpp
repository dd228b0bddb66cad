#include "python/contextinfo.h"
#include "python/pyregistrars.h"

namespace se {

void registerContextInfoClass(pybind11::module_& m) {
    // Scripts never create a context: the engine hands each strategy's own to Python by reference.
    pybind11::class_<ContextInfo> cls(m, "ContextInfo");
    bindContextPriceMethods(cls);
}

}  // namespace se
