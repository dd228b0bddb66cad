#pragma once
#include <cstdint>

#include "quoter/OrderData.h"

namespace quoter {

// An order record of metaId 1812: the fields of OrderData, in the same order, and one more
// figure of the source.
class Kind1812Data : public OrderData {
public:
    using OrderData::OrderData;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    int64_t extraInteger2 = 0;
};

}  // namespace quoter
