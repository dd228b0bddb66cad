#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// A record of metaId 2020: two prices.
class Kind2020Data : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double price1 = 0;
    double price2 = 0;
};

}  // namespace quoter
