#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// A record of metaId 2016: eight integer figures of the source, in record order.
class Kind2016Data : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    int64_t integer1 = 0;
    int64_t integer2 = 0;
    int64_t integer3 = 0;
    int64_t integer4 = 0;
    int64_t integer5 = 0;
    int64_t integer6 = 0;
    int64_t integer7 = 0;
    int64_t integer8 = 0;
};

}  // namespace quoter
