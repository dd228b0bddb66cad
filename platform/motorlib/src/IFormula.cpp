#include "motorlib/IFormula.h"

namespace se {

IFormula::~IFormula() = default;

}  // namespace se
