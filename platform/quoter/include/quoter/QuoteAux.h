#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// Level-2 order statistics of one snapshot (metaId 1011, period "l2quoteaux").
class QuoteAux : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double avgBidPrice = 0;
    int64_t totalBidQuantity = 0;
    double avgOffPrice = 0;
    int64_t totalOffQuantity = 0;
    int64_t withdrawBidQuantity = 0;
    double withdrawBidAmount = 0;
    int64_t withdrawOffQuantity = 0;
    double withdrawOffAmount = 0;
};

}  // namespace quoter
