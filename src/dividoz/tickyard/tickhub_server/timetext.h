#pragma once
// Time texts of the Python client: "YYYYMMDD" or "YYYYMMDDhhmmss", in UTC+8 like every time of
// the system, and millisecond times written back in the resolution of a period.
#include <string>

namespace se {

// A text of exactly 8 or 14 decimal digits into epoch milliseconds. Fields out of range are
// clamped, not refused: year to 1900..2100, month to 1..12, day 00 to 1 and past the month's
// end to its last day, hour to 0..24 (24 passes on and means the next day's 00:00), minute and
// second to 0..59. With endOfDay an 8-digit date gives its last millisecond (start + 86399999);
// a 14-digit text is never moved. False, with ms untouched, for any other text.
bool parseTimeText(const std::string& text, bool endOfDay, long long& ms);

// The time as a number text by period: a day or longer gives YYYYMMDD, a shorter positive period
// YYYYMMDDhhmmss, period 0 (ticks) YYYYMMDDhhmmss "." and the milliseconds without leading zeros
// (5 ms past the second ends ".5"); a negative period gives the empty text.
std::string formatTimeByPeriod(long long ms, long long periodMs);

// The time of a full tick snapshot: "YYYYMMDD hh:mm:ss", then "." and the milliseconds without
// leading zeros when there are any (5 ms past the second ends ".5", 50 ms ".50").
std::string fullTickTimeText(long long ms);

}  // namespace se
