#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// A record of metaId 2017: a decimal figure and three small integers of the source.
class Kind2017Data : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double decimal = 0;
    int32_t smallInteger1 = 0;
    int32_t smallInteger2 = 0;
    int32_t smallInteger3 = 0;
};

}  // namespace quoter
