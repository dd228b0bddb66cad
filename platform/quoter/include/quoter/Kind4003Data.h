#pragma once
#include <cstdint>
#include <vector>

#include "quoter/QuoterBase.h"

namespace quoter {

// A record of metaId 4003 (order and fund flow by price): three parallel arrays, entry k being
// the k-th price with the k-th element of each quantity array. The arrays have equal lengths.
class Kind4003Data : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    std::vector<double> prices;
    std::vector<int64_t> firstQuantities;
    std::vector<int64_t> secondQuantities;
};

}  // namespace quoter
