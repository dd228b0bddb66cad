#pragma once
// The order functions' reading of a double that is not set: DBL_MAX, within 1e-5.
#include <cfloat>
#include <cmath>

namespace kdservice {

inline bool isAbsentValue(double value) { return std::fabs(value - DBL_MAX) < 1e-5; }

}  // namespace kdservice
