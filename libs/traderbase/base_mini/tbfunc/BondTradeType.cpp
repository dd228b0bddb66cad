/*
 * Finds the bond category of an operation by walking a fixed table of inclusive number ranges. The
 * ranges do not overlap, so the order of the rows does not affect the answer.
 */
#include "tbfunc/BondTradeType.h"

namespace kdservice {
namespace {

// Operations first..last (both included) and their category.
struct BondTradeRange {
    int first;
    int last;
    EBondTradeType type;
};

const BondTradeRange kBondTradeRanges[] = {
    {-1, -1, BOND_TRADE_ORDINARY},       {18, 22, BOND_TRADE_ORDINARY},      {24, 24, BOND_TRADE_ORDINARY},
    {1010, 1011, BOND_TRADE_ORDINARY},   {1022, 1023, BOND_TRADE_ORDINARY},  {1052, 1053, BOND_TRADE_CASH_BOND},
    {1132, 1137, BOND_TRADE_CASH_BOND},  {1126, 1131, BOND_TRADE_3},         {1138, 1147, BOND_TRADE_4},
    {1148, 1153, BOND_TRADE_5},
};

}  // namespace

// Operation 23 lies between the rows 18..22 and 24..24, so it matches no row and reaches the final
// return.
EBondTradeType getBondTradeType(EOperationType operation) {
    for (const BondTradeRange& range : kBondTradeRanges)
        if (operation >= range.first && operation <= range.last) return range.type;
    return BOND_TRADE_NONE;
}

}  // namespace kdservice
