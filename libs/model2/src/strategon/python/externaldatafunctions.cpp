/*
 * Binds the external-data readers to the Python module handed in, so that scripts call the C++
 * functions directly.
 */
#include "python/externaldatafiles.h"
#include "python/pyregistrars.h"

namespace se {

void registerExternalDataFunctions(pybind11::module_& m) {
    m.def("get_external_data_single_number", &getExternalDataSingleNumber);
    m.def("get_external_data_single_string", &getExternalDataSingleString);
    m.def("get_external_data_kline", &getExternalDataKline);
}

}  // namespace se
