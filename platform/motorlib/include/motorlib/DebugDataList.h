#pragma once
#include "quoter/QuoterBase.h"

#include <memory>
#include <string>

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

}  // namespace se
