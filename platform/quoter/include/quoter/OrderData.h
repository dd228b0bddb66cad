#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// One level-2 order (metaId 1802, period "l2order").
class OrderData : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double price = 0;
    int64_t volume = 0;
    int64_t entrustNo = 0;
    int32_t entrustType = 0;
    int32_t entrustDirection = 0;
    int64_t extraInteger = 0;  // the source's further figure after entrustDirection
};

}  // namespace quoter
