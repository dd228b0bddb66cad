#pragma once
#include <cstdint>
#include <vector>

#include "quoter/QuoterBase.h"

namespace quoter {

// The thousand-level depth of one snapshot (metaId 1803, period "l2thousand"): every bid and offer
// price level with its volume, best level first; the lists vary in length from record to record.
class LevelThousandData : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    std::vector<double> bidPrice;
    std::vector<int32_t> bidVolume;
    std::vector<double> offPrice;
    std::vector<int32_t> offVolume;
    double price = 0;
};

}  // namespace quoter
