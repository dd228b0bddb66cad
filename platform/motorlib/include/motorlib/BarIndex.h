#pragma once
// Finding the bar of a time in an ascending list of bar time tags.
#include <cstdint>
#include <vector>

namespace se {

// The index of the bar of time in timetags: exact, the bar stamped with time; otherwise the last
// bar at or before time, and with notSkip none for a time past the last bar (the list does not
// reach the time: the instrument has no bar there, a paused one for example). -1 when there is none.
int getBar(const std::vector<int64_t>& timetags, int64_t time, bool exact, bool notSkip);

}  // namespace se
