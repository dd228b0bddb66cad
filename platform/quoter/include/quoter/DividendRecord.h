#pragma once
// One corporate action of a stock (a dividend, a bonus or gift of shares, a rights issue), as the
// quote library keeps it.
#include <cstdint>

namespace quoter {

struct DividendRecord {
    int64_t time = 0;         // the ex-date, its local midnight (epoch ms)
    double interest = 0;      // cash dividend per share
    double stockBonus = 0;    // bonus shares per share
    double stockGift = 0;     // shares converted from reserves per share
    double allotNum = 0;      // rights shares per share
    double allotPrice = 0;    // price of a rights share
    int32_t gugai = 0;        // non-zero for a share-structure reform
    double dr = 0;            // the action's price adjustment factor
};

}  // namespace quoter
