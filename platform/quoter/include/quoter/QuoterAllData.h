#pragma once
#include <cstdint>
#include <limits>

#include "quoter/QuoterBase.h"

namespace quoter {

// A five-level tick (metaId 3000). Prices and amounts are doubles; a price of DBL_MAX means the
// source had none. Level 0 of each array is the best level.
class QuoterAllData : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double lastPrice = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double lastClose = 0;
    double amount = 0;
    int64_t volume = 0;
    int64_t pvolume = 0;
    int64_t extraVolume = 0;  // the source's further volume figure after pvolume
    int32_t stockStatus = 0;
    int32_t openInt = 0;
    int64_t transactionNum = 0;
    double lastSettlementPrice = 0;
    double settlementPrice = 0;
    double pe = 0;
    double askPrice[5] = {};
    double bidPrice[5] = {};
    int64_t askVol[5] = {};
    int64_t bidVol[5] = {};
    double volRatio = 0;
    double speed1Min = 0;
    double speed5Min = 0;
    // Further figures of the source, in record order.
    double extra1 = 0;
    double extra2 = 0;
    int64_t extra3 = 0;
    double extra4 = 0;
    int64_t extra5 = 0;
    double extra6 = 0;
    // A fund's indicative value per share; DBL_MAX when the source gives none.
    double iopv = std::numeric_limits<double>::max();
};

}  // namespace quoter
