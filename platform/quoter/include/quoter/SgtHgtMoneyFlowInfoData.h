#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// The north- and south-bound money flow of the two stock connects (metaId 3006), per period:
// buy and sell money, net inflow and balance of the day, first of the "hgt" scheme, then of
// the "sgt" one.
class SgtHgtMoneyFlowInfoData : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    int64_t hgtNorthBuyMoney = 0;
    int64_t hgtNorthSellMoney = 0;
    int64_t hgtSouthBuyMoney = 0;
    int64_t hgtSouthSellMoney = 0;
    int64_t hgtNorthNetInFlow = 0;
    int64_t hgtNorthBalanceByDay = 0;
    int64_t hgtSouthNetInFlow = 0;
    int64_t hgtSouthBalanceByDay = 0;
    int64_t sgtNorthBuyMoney = 0;
    int64_t sgtNorthSellMoney = 0;
    int64_t sgtSouthBuyMoney = 0;
    int64_t sgtSouthSellMoney = 0;
    int64_t sgtNorthNetInFlow = 0;
    int64_t sgtNorthBalanceByDay = 0;
    int64_t sgtSouthNetInFlow = 0;
    int64_t sgtSouthBalanceByDay = 0;
};

}  // namespace quoter
