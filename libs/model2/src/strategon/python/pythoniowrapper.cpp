#include "python/pythoniowrapper.h"

namespace se {

PythonIOWrapper& PythonIOWrapper::instance() {
    static auto* wrapper = new PythonIOWrapper();  // never destroyed: Python holds it until the process ends
    return *wrapper;
}

}  // namespace se
