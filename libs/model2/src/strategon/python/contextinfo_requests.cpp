#include "python/contextinfo.h"
#include "python/pyregistrars.h"

namespace se {

void bindContextPriceMethods(pybind11::class_<ContextInfo>&) {}

}  // namespace se
