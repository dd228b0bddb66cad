#pragma once
// get_smart_algo_param: the parameters of the host's smart-algorithm order types, each with its
// data type, range, default, enumeration and unit, from the host's hook ({} without one).
#include <pybind11/pybind11.h>

namespace se {

// Algorithm name -> list of parameter dicts; algorithms is a list of texts.
pybind11::dict getSmartAlgoParam(const pybind11::list& algorithms);

}  // namespace se
