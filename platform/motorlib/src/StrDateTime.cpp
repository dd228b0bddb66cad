/*
 * Formats a millisecond time tag as date number, blank and time text.
 */
#include "motorlib/StrDateTime.h"

#include "utils/DateTime.h"

namespace se {

std::string getStrDateTime(int64_t timeTag) {
    int date = 0, time = 0;
    utils::millisecondsToTime(timeTag, date, time);
    return std::to_string(date) + " " + utils::getStrTimeByTime(time);
}

}  // namespace se
