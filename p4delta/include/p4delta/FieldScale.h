#pragma once
#include <cstdint>
#include <string>

namespace p4delta {

// The divisor the column container applies to a field before rounding: 1000 for "G" (a time in
// milliseconds becomes seconds), 1 for "Q", 1000 for "0" of metaId 2, else the instrument's
// default price tick.
double fieldScale(const std::string& market, const std::string& code, int32_t metaId,
                  const std::string& name);

// The price tick of an instrument without a tick of its own, by the market number of
// kdservice::StockTypeCenter and the code (its stock type or its first two characters);
// 0.01 for a market the table does not know. Safe for concurrent use.
double defaultPriceTick(const std::string& market, const std::string& code);

}  // namespace p4delta
