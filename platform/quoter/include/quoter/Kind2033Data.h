#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "quoter/QuoterBase.h"

namespace quoter {

// A named entry of a metaId 2033 record (holding details of one stock): an integer figure and
// three decimal figures of the source.
struct Kind2033Entry {
    // The entry's raw document fields, under the member names.
    void appendRawFields(bson::BSONObjBuilder& builder) const;

    std::string name;
    int64_t integer = 0;
    double firstDecimal = 0;
    double secondDecimal = 0;
    double thirdDecimal = 0;
};

// A record of metaId 2033 (period "hktdetails"): one list of named entries.
class Kind2033Data : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    std::vector<Kind2033Entry> entries;
};

}  // namespace quoter
