#include "motorlib/FormulaEnv.h"

namespace se {

std::map<std::string, std::string> FormulaEnv::s_defaultFormulaArgs;

}  // namespace se
