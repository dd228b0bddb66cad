#pragma once
#include "corerecs/OperationType.h"
#include "corerecs/TradeCodes.h"

namespace kdservice {

// The bond trade category (0 to 5) of an operation; 0 for every operation outside the bond
// categories, 23 (direct return of securities) included.
EBondTradeType getBondTradeType(EOperationType operation);

}  // namespace kdservice
