/*
 * Replaces doubles, held as bit patterns in int64 slots, by their integer units of the divisor in
 * the same slots.
 */
#include "ColumnValues.h"
#include "WideUnits.h"

namespace p4delta {

void unitsInPlace(int64_t* slots, size_t count, double divisor) {
#ifdef KD_P4DELTA_AVX512
    // A false return comes before any slot is written, so the loops below still find the original
    // doubles.
    if (wide::unitsInPlace(slots, count, divisor)) {
        return;
    }
#endif
    // Through the array form, a piece at a time.
    constexpr size_t kPiece = 16;
    double values[kPiece];
    int64_t units[kPiece];
    size_t first = 0;
    for (; first + kPiece <= count; first += kPiece) {
        std::memcpy(values, slots + first, sizeof values);
        unitsOf64(values, divisor, units);
        std::memcpy(slots + first, units, sizeof units);
    }
    // With a count of 37, two pieces cover 32 slots and this loop the last 5.
    for (; first < count; ++first) {
        double value;
        std::memcpy(&value, slots + first, sizeof value);
        slots[first] = unitsOf64(value, divisor);
    }
}

}  // namespace p4delta
