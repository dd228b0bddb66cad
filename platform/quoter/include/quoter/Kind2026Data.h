#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// A record of metaId 2026: four prices; the third is the base the client measures the
// others from.
class Kind2026Data : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double price1 = 0;
    double price2 = 0;
    double price3 = 0;
    double price4 = 0;
};

}  // namespace quoter
