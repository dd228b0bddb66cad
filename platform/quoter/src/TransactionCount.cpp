/*
 * Writes the money-flow statistics as one flat document. The first part holds numbers, volumes and
 * amounts by order size, the middle the ratios, net flows and order withdrawals, and the next the
 * passive trades. The extra figures close the record, mostly as fixed arrays. The keys carry the
 * members' own spelling, "Volmue" included, so renaming a key changes the stored document.
 */
#include "quoter/TransactionCount.h"

#include "RawFields.h"

namespace quoter {

void TransactionCount::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    // Each side is an int32 number followed by four int64 volumes, from most to small; the amounts
    // of both sides follow only after both volume groups.
    appendRaw(b, "bidNumber", bidNumber);
    appendRaw(b, "bidMostVolmue", bidMostVolmue);
    appendRaw(b, "bidBigVolmue", bidBigVolmue);
    appendRaw(b, "bidMediumVolmue", bidMediumVolmue);
    appendRaw(b, "bidSmallVolmue", bidSmallVolmue);
    appendRaw(b, "offNumber", offNumber);
    appendRaw(b, "offMostVolmue", offMostVolmue);
    appendRaw(b, "offBigVolmue", offBigVolmue);
    appendRaw(b, "offMediumVolmue", offMediumVolmue);
    appendRaw(b, "offSmallVolmue", offSmallVolmue);
    appendRaw(b, "bidMostAmount", bidMostAmount);
    appendRaw(b, "bidBigAmount", bidBigAmount);
    appendRaw(b, "bidMediumAmount", bidMediumAmount);
    appendRaw(b, "bidSmallAmount", bidSmallAmount);
    appendRaw(b, "offMostAmount", offMostAmount);
    appendRaw(b, "offBigAmount", offBigAmount);
    appendRaw(b, "offMediumAmount", offMediumAmount);
    appendRaw(b, "offSmallAmount", offSmallAmount);
    appendRaw(b, "ddx", ddx);
    appendRaw(b, "ddy", ddy);
    appendRaw(b, "ddz", ddz);
    appendRaw(b, "zjbyNetInflow", zjbyNetInflow);
    appendRaw(b, "zjbyMost", zjbyMost);
    appendRaw(b, "zjbyBig", zjbyBig);
    appendRaw(b, "zjbyMedium", zjbyMedium);
    appendRaw(b, "zjbySmall", zjbySmall);
    appendRaw(b, "netOrder", netOrder);
    appendRaw(b, "netWithdraw", netWithdraw);
    appendRaw(b, "withdrawBid", withdrawBid);
    appendRaw(b, "withdrawOff", withdrawOff);
    // The passive trades repeat the size order and the bid-before-offer order, but have no trade
    // number in front of their volumes.
    appendRaw(b, "unactiveBidMostVolmue", unactiveBidMostVolmue);
    appendRaw(b, "unactiveBidBigVolmue", unactiveBidBigVolmue);
    appendRaw(b, "unactiveBidMediumVolmue", unactiveBidMediumVolmue);
    appendRaw(b, "unactiveBidSmallVolmue", unactiveBidSmallVolmue);
    appendRaw(b, "unactiveOffMostVolmue", unactiveOffMostVolmue);
    appendRaw(b, "unactiveOffBigVolmue", unactiveOffBigVolmue);
    appendRaw(b, "unactiveOffMediumVolmue", unactiveOffMediumVolmue);
    appendRaw(b, "unactiveOffSmallVolmue", unactiveOffSmallVolmue);
    appendRaw(b, "unactiveBidMostAmount", unactiveBidMostAmount);
    appendRaw(b, "unactiveBidBigAmount", unactiveBidBigAmount);
    appendRaw(b, "unactiveBidMediumAmount", unactiveBidMediumAmount);
    appendRaw(b, "unactiveBidSmallAmount", unactiveBidSmallAmount);
    appendRaw(b, "unactiveOffMostAmount", unactiveOffMostAmount);
    appendRaw(b, "unactiveOffBigAmount", unactiveOffBigAmount);
    appendRaw(b, "unactiveOffMediumAmount", unactiveOffMediumAmount);
    appendRaw(b, "unactiveOffSmallAmount", unactiveOffSmallAmount);
    // An int32 and four int64 values, the shape of the bid group at the top, here with the four
    // values in one array.
    appendRaw(b, "extraNumber1", extraNumber1);
    appendRawArray(b, "extraVolumes1", extraVolumes1, 4);
    appendRaw(b, "extraNumber2", extraNumber2);
    appendRawArray(b, "extraVolumes2", extraVolumes2, 4);
    appendRawArray(b, "extraAmounts1", extraAmounts1, 8);
    // The counts 4, 8 and 13 repeat the array sizes in the header and must change with them, as
    // appendRawArray sees only a pointer.
    appendRawArray(b, "extraIntegers", extraIntegers, 13);
    appendRawArray(b, "extraAmounts2", extraAmounts2, 8);
}

}  // namespace quoter
