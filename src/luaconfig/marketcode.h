#pragma once
// The gateway's clients name markets by number; broker modules expect market codes and exchange
// identifiers as text. These two fixed tables translate between them. Pure, thread-safe functions.
#include <string>

namespace broker {

// The market code of a market number ("SH" for 0, "SZ" for 1, ...); the empty text for a number
// outside the table, negative numbers included.
std::string getMarketCode(int market);

// The exchange identifier of a market code ("SHFE" for "SF" or "SFO", ...), compared exactly and
// case-sensitively; a code outside the table comes back unchanged.
std::string getExchangeId(const std::string& code);

}  // namespace broker
