#pragma once
// The bar of a time in a strategy's bar list.
#include <cstdint>
#include <vector>

namespace se {

// The index of the bar of time in timetags (ascending bar time tags), -1 when there is none.
// exact: only a bar whose time tag is time. Otherwise the last bar at or before time (-1 for a time
// before the first bar); with notSkip a time past the last bar has no bar either, as its own bar
// is not in the list yet.
int getBar(const std::vector<int64_t>& timetags, int64_t time, bool exact, bool notSkip);

}  // namespace se
