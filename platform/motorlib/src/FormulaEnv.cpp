#include "motorlib/FormulaEnv.h"

namespace se {

std::map<std::string, std::string> FormulaEnv::s_defaultFormulaArgs;
std::shared_ptr<TradeCommander> FormulaEnv::s_tradeCommander;
std::shared_ptr<ProductHelper> FormulaEnv::s_productHelper;

}  // namespace se
