#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// One level-2 trade (metaId 1801, period "l2transaction").
class TransactionData : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double price = 0;
    int64_t volume = 0;
    double amount = 0;
    int32_t tradeIndex = 0;
    int32_t buyNo = 0;
    int32_t sellNo = 0;
    int32_t tradeType = 0;
    int32_t tradeFlag = 0;
    int64_t extraInteger = 0;  // the source's further figure after tradeFlag
};

}  // namespace quoter
