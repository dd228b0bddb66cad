#pragma once
#include <cstdint>

namespace p4delta {

// The options of one cached-series encoding, filled by the caller and passed by reference to the
// dispatcher and every encoder. The dispatcher sets recordCount and, for some kinds, priceTick or
// compressType; those changes stay in the caller's record after the call.
struct ColumnOptions {
    double priceTick = 0.01;   // divisor that turns prices into whole ticks; reported as "PT"
    int32_t compressType = 0;  // type of utils::compressData; reported as "T"
    int32_t his = 2;           // copied into the envelope as "HIS"
    int32_t dv = 0;            // copied into the envelope as "DV"
    int64_t recordCount = 0;   // number of records, set by the dispatcher; copied as "DT"
    int32_t spare = 0;         // carried for the caller; the codec does not read it
    int32_t pricePrecision = 5;  // decimal digits of the precision unit 10^-pricePrecision; "CP"
    uint8_t spareFlag = 0;     // carried for the caller; the codec does not read it
};

}  // namespace p4delta
