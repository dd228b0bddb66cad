#include "taskimp/TaskImp.h"

#include "marketcode.h"

namespace kdservice {

// Task market types number the markets as the gateways' clients do: one table serves both.
std::string marketNameOfType(int type) { return broker::getMarketCode(type); }

}  // namespace kdservice
