#pragma once
#include <cstddef>
#include <string>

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

// Calls visit(const Record&) for every non-null record, in order. A record of another class
// throws utils::KDError kErrorRecordKind naming `className`: reading it as Record would read
// outside the object.
template <class Record, class Visit>
void forEachRecord(const quoter::QuoterRecords& records, const char* className, Visit&& visit) {
    for (size_t i = 0; i < records.size(); ++i) {
        const quoter::QuoterBase* base = records[i].get();
        if (!base) {
            continue;
        }
        const auto* record = dynamic_cast<const Record*>(base);
        if (!record) {
            throw utils::KDError(kErrorRecordKind, "record " + std::to_string(i) +
                                                       " of the series is not a " + className);
        }
        visit(*record);
    }
}

}  // namespace p4delta
