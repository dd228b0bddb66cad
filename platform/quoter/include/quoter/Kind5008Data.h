#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "quoter/QuoterBase.h"

namespace quoter {

// A named entry of a metaId 5008 list.
struct Kind5008Entry {
    // The entry's raw document fields: "name", "firstValue", "secondValue".
    void appendRawFields(bson::BSONObjBuilder& builder) const;

    std::string name;
    int64_t firstValue = 0;
    int64_t secondValue = 0;
};

// A record of metaId 5008: three lists of named entries.
class Kind5008Data : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    std::vector<Kind5008Entry> firstList;
    std::vector<Kind5008Entry> secondList;
    std::vector<Kind5008Entry> thirdList;
};

}  // namespace quoter
