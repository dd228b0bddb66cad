#pragma once
// The date and time text the base library gives a time tag, as strategy messages show it.
#include <cstdint>
#include <string>

namespace se {

// "YYYYMMDD hh:mm:ss" of a time tag (epoch ms) in UTC+8, the markets' time zone; the
// milliseconds are dropped. Any thread.
std::string getStrDateTime(int64_t timeTag);

}  // namespace se
