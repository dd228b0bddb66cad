#pragma once
#include "quoter/QuoterBase.h"

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace se {

// The log text of a batch of quote records: the times (epoch ms) of its first and last record,
// "<first> - <last>", with "<NULL>" for an empty pointer; empty for an empty batch.
inline std::string debugDataList(const quoter::QuoterRecords& records) {
    if (records.empty()) return "";
    const auto timeText = [](const std::shared_ptr<quoter::QuoterBase>& record) {
        return record ? std::to_string(record->time) : std::string("<NULL>");
    };
    return timeText(records.front()) + " - " + timeText(records.back());
}

// The log text of a list of time tags in the same form: "<first> - <last>"; empty for an empty list.
inline std::string debugTimeList(const std::vector<int64_t>& times) {
    if (times.empty()) return "";
    return std::to_string(times.front()) + " - " + std::to_string(times.back());
}

}  // namespace se
