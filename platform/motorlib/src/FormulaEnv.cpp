#include "motorlib/FormulaEnv.h"

namespace se {

std::map<std::string, std::string> FormulaEnv::s_defaultFormulaArgs;
std::shared_ptr<TradeCommander> FormulaEnv::s_tradeCommander;

}  // namespace se
