#include "motorlib/TradeCommander.h"

namespace se {

TradeCommander::~TradeCommander() = default;

}  // namespace se
