/*
 * Fills the Python dicts that a script reads from quote records. Both converters leave the dict
 * untouched when a record is missing. The tick converter needs the earlier record to turn running
 * totals into differences, while the depth converter takes its values from the current one and
 * cuts it to ten levels.
 */
#include "python/tickdicts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace py = pybind11;

namespace se {
namespace {

constexpr size_t kThousandLevels = 10;

// Taking the array by reference makes the compiler reject a field without exactly five levels.
template <class T>
py::list levels(const T (&values)[5]) {
    py::list list;
    for (const T value : values) list.append(value);
    return list;
}

}  // namespace

void tickDataToDict(py::dict& dict, const std::shared_ptr<quoter::QuoterAllData>& current,
                    const std::shared_ptr<quoter::QuoterAllData>& previous) {
    if (!current || !previous) return;
    const quoter::QuoterAllData& cur = *current;
    const quoter::QuoterAllData& prev = *previous;
    const double amount = cur.amount - prev.amount;
    const int64_t volume = cur.volume - prev.volume;
    // The source counts transactions in 32 bits.
    const int64_t transactions = static_cast<int64_t>(static_cast<int32_t>(cur.transactionNum)) -
                                 static_cast<int32_t>(prev.transactionNum);
    dict["lastPrice"] = cur.lastPrice;
    // A total of 900 after 1000 gives -100 and is written as 0; 1100 after 1000 gives 100.
    dict["amount"] = amount < 0 ? 0.0 : amount;
    dict["volume"] = volume < 0 ? 0 : volume;
    dict["pvolume"] = cur.pvolume;
    dict["openInt"] = cur.openInt;
    dict["stockStatus"] = cur.stockStatus;
    dict["lastSettlementPrice"] = cur.lastSettlementPrice;
    dict["open"] = cur.open;
    dict["high"] = cur.high;
    dict["low"] = cur.low;
    dict["settlementPrice"] = cur.settlementPrice;
    dict["lastClose"] = cur.lastClose;
    // The left operand was widened to 64 bits, so the subtraction cannot overflow before this
    // clamp.
    dict["transactionNum"] = transactions < 0 ? 0 : transactions;
    dict["askPrice"] = levels(cur.askPrice);
    dict["bidPrice"] = levels(cur.bidPrice);
    dict["askVol"] = levels(cur.askVol);
    dict["bidVol"] = levels(cur.bidVol);
}

void thousandDataToDict(py::dict& dict, const std::shared_ptr<quoter::LevelThousandData>& current,
                        const std::shared_ptr<quoter::LevelThousandData>& previous) {
    if (!current || !previous) return;
    const quoter::LevelThousandData& cur = *current;
    // The price lists decide how many levels there are: with 7 ask prices and 5 volumes, 7 levels
    // are written and the last two have volume 0.
    const size_t asks = std::min(cur.offPrice.size(), kThousandLevels);
    const size_t bids = std::min(cur.bidPrice.size(), kThousandLevels);
    py::list askPrices;
    py::list bidPrices;
    py::list askVolumes;
    py::list bidVolumes;
    for (size_t i = 0; i < asks; ++i) {
        askPrices.append(cur.offPrice[i]);
        askVolumes.append(i < cur.offVolume.size() ? cur.offVolume[i] : 0);
    }
    for (size_t i = 0; i < bids; ++i) {
        bidPrices.append(cur.bidPrice[i]);
        bidVolumes.append(i < cur.bidVolume.size() ? cur.bidVolume[i] : 0);
    }
    dict["askPrice"] = askPrices;
    dict["bidPrice"] = bidPrices;
    dict["askVol"] = askVolumes;
    dict["bidVol"] = bidVolumes;
}

}  // namespace se
