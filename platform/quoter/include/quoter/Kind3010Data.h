#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// A record of metaIds 3010 and 3011: a price, two integers and a small integer of the source.
class Kind3010Data : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double price = 0;
    int64_t integer1 = 0;
    int64_t integer2 = 0;
    int32_t smallInteger = 0;
};

}  // namespace quoter
