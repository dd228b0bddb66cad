#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// A K-line bar (metaId 3001; 4011 bars share the layout). The time is the bar's time tag.
class KLineData : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    int64_t volume = 0;
    double amount = 0;
    double settlementPrice = 0;
    int64_t openInterest = 0;
    double dr = 0;
    double totaldr = 0;
    double preClose = 0;
    int32_t suspendFlag = 0;
    // Further figures of the source, in record order.
    double extra0 = 0;
    double extra1 = 0;
    double extra2 = 0;
};

}  // namespace quoter
