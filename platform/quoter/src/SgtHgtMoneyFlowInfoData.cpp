/*
 * Writes sixteen int64 figures in two blocks of eight, first "hgt", then "sgt".
 */
#include "quoter/SgtHgtMoneyFlowInfoData.h"

#include "RawFields.h"

namespace quoter {

void SgtHgtMoneyFlowInfoData::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    // Within a block, buy and sell money of north and south come first, then net inflow and day
    // balance of north, then of south.
    appendRaw(b, "hgtNorthBuyMoney", hgtNorthBuyMoney);
    appendRaw(b, "hgtNorthSellMoney", hgtNorthSellMoney);
    appendRaw(b, "hgtSouthBuyMoney", hgtSouthBuyMoney);
    appendRaw(b, "hgtSouthSellMoney", hgtSouthSellMoney);
    appendRaw(b, "hgtNorthNetInFlow", hgtNorthNetInFlow);
    appendRaw(b, "hgtNorthBalanceByDay", hgtNorthBalanceByDay);
    appendRaw(b, "hgtSouthNetInFlow", hgtSouthNetInFlow);
    appendRaw(b, "hgtSouthBalanceByDay", hgtSouthBalanceByDay);
    // Repeats the order of the block above with the other prefix, so a field added to one scheme
    // belongs at the same place in the other.
    appendRaw(b, "sgtNorthBuyMoney", sgtNorthBuyMoney);
    appendRaw(b, "sgtNorthSellMoney", sgtNorthSellMoney);
    appendRaw(b, "sgtSouthBuyMoney", sgtSouthBuyMoney);
    appendRaw(b, "sgtSouthSellMoney", sgtSouthSellMoney);
    appendRaw(b, "sgtNorthNetInFlow", sgtNorthNetInFlow);
    appendRaw(b, "sgtNorthBalanceByDay", sgtNorthBalanceByDay);
    appendRaw(b, "sgtSouthNetInFlow", sgtSouthNetInFlow);
    appendRaw(b, "sgtSouthBalanceByDay", sgtSouthBalanceByDay);
}

}  // namespace quoter
