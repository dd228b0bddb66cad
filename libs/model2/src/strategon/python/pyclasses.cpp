#include "python/pyregistrars.h"

namespace se {

void registerPyClasses(pybind11::module_& m) {
    registerContextInfoClass(m);
    registerPythonIOWrapperClass(m);
}

}  // namespace se
