#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// A ten-level level-2 snapshot (metaId 1010, period "l2quote"). Index 0 of each array is level 1.
class QuoterDepthData : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double lastPrice = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double amount = 0;
    int64_t volume = 0;
    int64_t pvolume = 0;
    int64_t extraVolume = 0;  // the source's further volume figure after pvolume
    int32_t openInt = 0;
    int32_t stockStatus = 0;
    int32_t transactionNum = 0;
    double lastClose = 0;
    double lastSettlementPrice = 0;
    double settlementPrice = 0;
    double pe = 0;
    double askPrice[10] = {};
    int64_t askVol[10] = {};
    double bidPrice[10] = {};
    int64_t bidVol[10] = {};
    // Further figures of the source, in record order.
    double extra1 = 0;
    double extra2 = 0;
    int64_t extra3 = 0;
    double extra4 = 0;
    double extra5 = 0;
};

}  // namespace quoter
