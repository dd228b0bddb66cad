/*
 * Writes a five-level snapshot: the single figures first, then the level arrays, then the ratio,
 * speed and extra figures. The field order is not that of QuoterDepthData, which puts lastClose
 * after transactionNum.
 */
#include "quoter/QuoterAllData.h"

#include "RawFields.h"

namespace quoter {

void QuoterAllData::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "lastPrice", lastPrice);
    appendRaw(b, "open", open);
    appendRaw(b, "high", high);
    appendRaw(b, "low", low);
    appendRaw(b, "lastClose", lastClose);
    appendRaw(b, "amount", amount);
    appendRaw(b, "volume", volume);
    appendRaw(b, "pvolume", pvolume);
    appendRaw(b, "extraVolume", extraVolume);
    appendRaw(b, "stockStatus", stockStatus);
    appendRaw(b, "openInt", openInt);
    appendRaw(b, "transactionNum", transactionNum);
    appendRaw(b, "lastSettlementPrice", lastSettlementPrice);
    appendRaw(b, "settlementPrice", settlementPrice);
    appendRaw(b, "pe", pe);
    // appendRawArray gets a bare pointer and cannot check the length, so 5 must not exceed the
    // size of the array. Both price arrays come before both volume arrays here.
    appendRawArray(b, "askPrice", askPrice, 5);
    appendRawArray(b, "bidPrice", bidPrice, 5);
    appendRawArray(b, "askVol", askVol, 5);
    appendRawArray(b, "bidVol", bidVol, 5);
    appendRaw(b, "volRatio", volRatio);
    appendRaw(b, "speed1Min", speed1Min);
    appendRaw(b, "speed5Min", speed5Min);
    appendRaw(b, "extra1", extra1);
    appendRaw(b, "extra2", extra2);
    appendRaw(b, "extra3", extra3);
    appendRaw(b, "extra4", extra4);
    appendRaw(b, "extra5", extra5);
    appendRaw(b, "extra6", extra6);
}

}  // namespace quoter
