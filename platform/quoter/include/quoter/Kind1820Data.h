#pragma once
#include <cstdint>
#include <vector>

#include "quoter/QuoterBase.h"

namespace quoter {

// One price level of a metaId 1820 record: a head figure of the source, the level's price and
// its items (their count is the list's length).
struct Kind1820Entry {
    // The entry's raw document fields: "head", "price", "itemCount", "items".
    void appendRawFields(bson::BSONObjBuilder& builder) const;

    int32_t head = 0;
    double price = 0;
    std::vector<int32_t> items;
};

// A record of metaId 1820: a bid list and an ask list of price levels.
class Kind1820Data : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    std::vector<Kind1820Entry> bidLevels;
    std::vector<Kind1820Entry> askLevels;
};

}  // namespace quoter
