#pragma once
#include "recbag/FieldTypes.h"

#include "bson/BSONObj.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace kdservice {
class IData;

namespace detail {

// Text forms of field values for IData::toString and toLog.
void appendValueText(std::string& out, bool value);
void appendValueText(std::string& out, int value);
void appendValueText(std::string& out, int64_t value);
void appendValueText(std::string& out, double value);
// Quoted; quotes, backslashes and control characters are escaped so a value cannot break the line.
void appendValueText(std::string& out, const std::string& value);
void appendValueText(std::string& out, const TStringMap& value);
// The document's JSON text.
void appendValueText(std::string& out, const bson::BSONObj& value);
// The record's toString(), or when brief its type name and key; "null" for none.
void appendRecordText(std::string& out, const IData* record, bool brief);

template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
void appendValueText(std::string& out, E value) {
    appendValueText(out, static_cast<int>(value));
}

template <class R>
void appendValueText(std::string& out, const boost::shared_ptr<R>& record, bool brief) {
    appendRecordText(out, record.get(), brief);
}

template <class T>
void appendListText(std::string& out, const std::vector<T>& values) {
    out += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        if constexpr (std::is_same_v<T, bool>) {
            appendValueText(out, static_cast<bool>(values[i]));  // vector<bool> hands out proxies
        } else {
            appendValueText(out, values[i]);
        }
    }
    out += ']';
}

// A list of records: each record in full, or when brief only the number of records.
template <class R>
void appendRecordListText(std::string& out, const std::vector<boost::shared_ptr<R>>& records, bool brief) {
    if (brief) {
        out += '[' + std::to_string(records.size()) + " records]";
        return;
    }
    out += '[';
    for (size_t i = 0; i < records.size(); ++i) {
        if (i) out += ", ";
        appendRecordText(out, records[i].get(), false);
    }
    out += ']';
}

}  // namespace detail
}  // namespace kdservice
