#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// A record of metaId 2018: two prices, each with a quantity.
class Kind2018Data : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double price1 = 0;
    int64_t quantity1 = 0;
    double price2 = 0;
    int64_t quantity2 = 0;
};

}  // namespace quoter
