#pragma once
#include <cstdint>
#include <vector>

#include "quoter/QuoterBase.h"

namespace quoter {

// The order queues at the best bid and offer price of one snapshot (metaId 1804, period
// "l2orderqueue"): the volume of every queued order, in queue order.
class LevelOrderData : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    double bidLevelPrice = 0;
    std::vector<int32_t> bidLevelVolume;
    double offerLevelPrice = 0;
    std::vector<int32_t> offerLevelVolume;
    int32_t bidLevelNumber = 0;
    int32_t offLevelNumber = 0;
};

}  // namespace quoter
