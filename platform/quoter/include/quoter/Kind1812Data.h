#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// An order record of metaId 1812: the fields of OrderData, in the same order, and one more
// figure of the source.
class Kind1812Data : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double price = 0;
    int64_t volume = 0;
    int64_t entrustNo = 0;
    int32_t entrustType = 0;
    int32_t entrustDirection = 0;
    int64_t extraInteger = 0;
    int64_t extraInteger2 = 0;
};

}  // namespace quoter
