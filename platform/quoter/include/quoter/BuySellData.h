#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// The buy and sell volumes of one period (metaId 4002), with the source's further figures of the
// period in record order.
class BuySellData : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    int64_t buyVolume = 0;   // what a strategy's get_bvol reports
    int64_t sellVolume = 0;  // what a strategy's get_svol reports
    int64_t integer1 = 0;
    double decimal1 = 0;
    int64_t integer2 = 0;
    double decimal2 = 0;
    int64_t integer3 = 0;
    int64_t integer4 = 0;
    int64_t integer5 = 0;
};

}  // namespace quoter
