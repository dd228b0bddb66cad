#include "python/owningstrategy.h"

#include "motorlib/FormulaManager.h"
#include "python/strategon.h"
#include "utils/Singleton.h"

namespace se {

std::shared_ptr<Strategon> owningStrategy(const std::string& requestId) {
    return std::dynamic_pointer_cast<Strategon>(utils::CSingletonT<FormulaManager>::instance()->getFormula(requestId));
}

}  // namespace se
