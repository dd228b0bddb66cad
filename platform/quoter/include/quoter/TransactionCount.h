#pragma once
#include <cstdint>

#include "quoter/QuoterBase.h"

namespace quoter {

// Money-flow statistics of one period (metaId 1806; the 1808 records carry the same layout):
// trade numbers, volumes and amounts by order size, bid and offer side, the same for passive
// (unactive) trades, then further figures of the source in the same groups.
class TransactionCount : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    int32_t bidNumber = 0;
    int64_t bidMostVolmue = 0;
    int64_t bidBigVolmue = 0;
    int64_t bidMediumVolmue = 0;
    int64_t bidSmallVolmue = 0;
    int32_t offNumber = 0;
    int64_t offMostVolmue = 0;
    int64_t offBigVolmue = 0;
    int64_t offMediumVolmue = 0;
    int64_t offSmallVolmue = 0;
    double bidMostAmount = 0;
    double bidBigAmount = 0;
    double bidMediumAmount = 0;
    double bidSmallAmount = 0;
    double offMostAmount = 0;
    double offBigAmount = 0;
    double offMediumAmount = 0;
    double offSmallAmount = 0;
    double ddx = 0;
    double ddy = 0;
    double ddz = 0;
    int64_t zjbyNetInflow = 0;
    int64_t zjbyMost = 0;
    int64_t zjbyBig = 0;
    int64_t zjbyMedium = 0;
    int64_t zjbySmall = 0;
    int64_t netOrder = 0;
    int64_t netWithdraw = 0;
    int64_t withdrawBid = 0;
    int64_t withdrawOff = 0;
    int64_t unactiveBidMostVolmue = 0;
    int64_t unactiveBidBigVolmue = 0;
    int64_t unactiveBidMediumVolmue = 0;
    int64_t unactiveBidSmallVolmue = 0;
    int64_t unactiveOffMostVolmue = 0;
    int64_t unactiveOffBigVolmue = 0;
    int64_t unactiveOffMediumVolmue = 0;
    int64_t unactiveOffSmallVolmue = 0;
    double unactiveBidMostAmount = 0;
    double unactiveBidBigAmount = 0;
    double unactiveBidMediumAmount = 0;
    double unactiveBidSmallAmount = 0;
    double unactiveOffMostAmount = 0;
    double unactiveOffBigAmount = 0;
    double unactiveOffMediumAmount = 0;
    double unactiveOffSmallAmount = 0;
    // Further figures of the source, in record order.
    int32_t extraNumber1 = 0;
    int64_t extraVolumes1[4] = {};
    int32_t extraNumber2 = 0;
    int64_t extraVolumes2[4] = {};
    double extraAmounts1[8] = {};
    int64_t extraIntegers[13] = {};
    double extraAmounts2[8] = {};
};

}  // namespace quoter
