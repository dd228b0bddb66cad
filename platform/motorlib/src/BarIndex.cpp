/*
 * Finds the bar for a time by binary search in an ascending list of times.
 */
#include "motorlib/BarIndex.h"

#include <algorithm>

namespace se {

// With {10, 20, 30}, time 25 gives 1, or -1 if exact; 35 gives 2, or -1 if notSkip; 5 gives -1.
int getBar(const std::vector<int64_t>& timetags, int64_t time, bool exact, bool notSkip) {
    const auto after = std::upper_bound(timetags.begin(), timetags.end(), time);
    if (after == timetags.begin()) return -1;
    const int index = static_cast<int>(after - timetags.begin()) - 1;
    if (exact && timetags[index] != time) return -1;
    if (notSkip && after == timetags.end() && timetags[index] != time) return -1;
    return index;
}

}  // namespace se
