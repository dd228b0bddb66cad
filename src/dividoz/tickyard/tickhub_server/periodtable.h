#pragma once
// The period names of the Python client: each names a quote series by its period length in
// milliseconds and its record kind (meta id) as the data source keys them.
#include <map>
#include <string>
#include <utility>

namespace se {

// Lower-case period name -> (period in ms, meta id). Filled during static initialisation and never
// changed, so any thread reads it without a lock. Month, quarter, half-year and year are fixed
// lengths of 30, 90, 180 and 365 days; "1M" is the minute ("1m"), the month is "1mon".
extern const std::map<std::string, std::pair<long long, int>> g_periodTable;

// Finds the name, lower-cased, in the period table. False, with both outputs untouched, when
// it is not there (no trimming: "tick " is no name).
bool lookupPeriod(const std::string& name, long long& periodMs, int& metaId);

}  // namespace se
