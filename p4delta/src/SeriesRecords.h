#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "p4delta/BlockError.h"
#include "quoter/QuoterBase.h"
#include "utils/KDError.h"

// Walking the records of one series as the record class of its kind.
namespace p4delta {

// The number of non-null records.
inline size_t countRecords(const quoter::QuoterRecords& records) {
    size_t n = 0;
    for (const auto& record : records) {
        n += record ? 1 : 0;
    }
    return n;
}

// Asks for every cache line an object of class Record at `object` touches, the one holding its
// last byte too: an object need not start a line (a hint: no address faults).
template <class Record>
inline void prefetchObject(const void* object) {
    constexpr uintptr_t kLine = 64;
    const auto start = reinterpret_cast<uintptr_t>(object);
    for (uintptr_t line = start & ~(kLine - 1); line < start + sizeof(Record); line += kLine) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
}

// Calls visit(const Record&) for every non-null record, in order. A record of another class
// throws utils::KDError kErrorRecordKind naming `className`: reading it as Record would read
// outside the object.
//
// The records lie apart on the heap, so the object a few records ahead is fetched into the cache
// while this one is read. A record of exactly the class Record skips the search of a dynamic_cast.
template <class Record, class Visit>
void forEachRecord(const quoter::QuoterRecords& records, const char* className, Visit&& visit) {
    constexpr size_t kAhead = 4;
    for (size_t i = 0; i < records.size(); ++i) {
        if (i + kAhead < records.size()) {
            prefetchObject<Record>(records[i + kAhead].get());
        }
        const quoter::QuoterBase* base = records[i].get();
        if (!base) {
            continue;
        }
        const auto* record = typeid(*base) == typeid(Record) ? static_cast<const Record*>(base)
                                                             : dynamic_cast<const Record*>(base);
        if (!record) {
            throw utils::KDError(kErrorRecordKind, "record " + std::to_string(i) +
                                                       " of the series is not a " + className);
        }
        visit(*record);
    }
}

}  // namespace p4delta
