#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// Stock-connect holding statistics of one instrument per day (metaId 2013).
class SgtHgtOwnShareStatistic : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    int64_t ownSharesAmount = 0;
    double ownSharesMarketValue = 0;
    double ownSharesRatio = 0;
    double ownSharesNetBuy = 0;
};

}  // namespace quoter
