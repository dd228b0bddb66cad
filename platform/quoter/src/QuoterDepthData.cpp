/*
 * Writes a ten-level snapshot: the single figures, then prices and volumes of the ask side, then
 * of the bid side, then the extra figures.
 */
#include "quoter/QuoterDepthData.h"

#include "RawFields.h"

namespace quoter {

void QuoterDepthData::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "lastPrice", lastPrice);
    appendRaw(b, "open", open);
    appendRaw(b, "high", high);
    appendRaw(b, "low", low);
    appendRaw(b, "amount", amount);
    appendRaw(b, "volume", volume);
    appendRaw(b, "pvolume", pvolume);
    appendRaw(b, "extraVolume", extraVolume);
    appendRaw(b, "openInt", openInt);
    appendRaw(b, "stockStatus", stockStatus);
    appendRaw(b, "transactionNum", transactionNum);
    appendRaw(b, "lastClose", lastClose);
    appendRaw(b, "lastSettlementPrice", lastSettlementPrice);
    appendRaw(b, "settlementPrice", settlementPrice);
    appendRaw(b, "pe", pe);
    // The count 10 repeats the array size declared in the header and has to change with it. Ten
    // elements are written even when fewer levels were filled; the rest show the initial zeros.
    appendRawArray(b, "askPrice", askPrice, 10);
    appendRawArray(b, "askVol", askVol, 10);
    appendRawArray(b, "bidPrice", bidPrice, 10);
    appendRawArray(b, "bidVol", bidVol, 10);
    appendRaw(b, "extra1", extra1);
    appendRaw(b, "extra2", extra2);
    // The one int64 among the extra figures; its neighbours are doubles.
    appendRaw(b, "extra3", extra3);
    appendRaw(b, "extra4", extra4);
    appendRaw(b, "extra5", extra5);
}

}  // namespace quoter
