/*
 * Renders field values as text by appending to a caller's string, with one overload per kind of
 * value. Text is quoted and escaped, maps reuse the text overload for keys and values, and nested
 * records go through appendRecordText, which either recurses into the full text or stops at a type
 * name and key.
 */
#include "recbag/detail/FieldText.h"

#include "recbag/IData.h"

#include <fmt/format.h>

namespace kdservice {
namespace detail {

void appendValueText(std::string& out, bool value) { out += value ? "true" : "false"; }

void appendValueText(std::string& out, int value) { fmt::format_to(std::back_inserter(out), "{}", value); }

void appendValueText(std::string& out, int64_t value) { fmt::format_to(std::back_inserter(out), "{}", value); }

void appendValueText(std::string& out, double value) { fmt::format_to(std::back_inserter(out), "{}", value); }

void appendValueText(std::string& out, const std::string& value) {
    out += '"';
    // Reading bytes as unsigned keeps those from 0x80 up out of the control range, so UTF-8 text
    // passes through unaltered.
    for (unsigned char c : value) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    // Byte 1 becomes the four visible characters \x01; the 02 width keeps the
                    // leading zero.
                    fmt::format_to(std::back_inserter(out), "\\x{:02x}", c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// An empty map gives {}, and one entry k to v gives {"k": "v"}.
void appendValueText(std::string& out, const TStringMap& value) {
    out += '{';
    bool first = true;
    for (const auto& entry : value) {
        if (!first) out += ", ";
        first = false;
        appendValueText(out, entry.first);
        out += ": ";
        appendValueText(out, entry.second);
    }
    out += '}';
}

void appendValueText(std::string& out, const bson::BSONObj& value) { out += value.jsonString(); }

// A null record prints as null. Brief output looks like CSampleLeaf("leafx") and leaves out the
// nested record's fields.
void appendRecordText(std::string& out, const IData* record, bool brief) {
    if (!record) {
        out += "null";
    } else if (brief) {
        out += record->getStructDes().m_strName;
        out += '(';
        appendValueText(out, record->getKey());
        out += ')';
    } else {
        out += record->toString();
    }
}

}  // namespace detail
}  // namespace kdservice
