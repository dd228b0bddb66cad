#include "python/pyregistrars.h"

namespace se {

void registerPyClasses(pybind11::module_& m) { registerPythonIOWrapperClass(m); }

}  // namespace se
