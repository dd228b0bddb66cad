/*
 * Appends BSON values to a string as JSON, with extended JSON objects for the types JSON lacks.
 * appendJsonDocument() walks the elements and calls appendJsonValue() for each, which calls back
 * for nested documents, arrays and code scopes, so recursion follows the nesting. The output
 * string is only ever added to, which lets callers build up a larger text. Lengths are read from
 * the bytes and not checked here, so the input must be sound BSON.
 */
#include "JsonWriter.h"

#include "Bytes.h"
#include "RawElement.h"

#include <bson/bson.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace bson {
namespace {

// Indexed by one 4-bit half of a byte at a time.
const char kHex[] = "0123456789abcdef";

// Dates of the years 1970 to 9999 are written as ISO-8601 texts, others as milliseconds.
constexpr long long kLastIsoDateMs = 253402300799999LL;

// to_chars ignores the locale and gives a double the shortest text that reads back to the same
// value. 32 characters hold the longest result, about 24 for a double.
template <typename Number>
void appendNumber(std::string& out, Number value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void appendDouble(std::string& out, double value) {
    // JSON has no number syntax for NaN or the infinities, so they go out as tagged strings.
    if (std::isnan(value)) {
        out += R"({"$numberDouble":"NaN"})";
    } else if (std::isinf(value)) {
        out += value > 0 ? R"({"$numberDouble":"Infinity"})" : R"({"$numberDouble":"-Infinity"})";
    } else {
        // The search below starts here, since earlier output may already hold a '.' or an 'e'. So
        // 5.0 is written as 5 and becomes 5.0, while 1e+30 stays as it is.
        const std::size_t start = out.size();
        appendNumber(out, value);
        // A whole number keeps a fraction so that it reads back as a double.
        if (out.find_first_of(".e", start) == std::string::npos) out += ".0";
    }
}

void appendBase64(std::string& out, const unsigned char* bytes, std::size_t size) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    // Each 3 bytes become 4 digits of 6 bits: "Man" gives "TWFu". Writing i + 2 < size avoids size
    // - 2, which would wrap for sizes below 2.
    for (; i + 2 < size; i += 3) {
        const unsigned n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        // No mask is needed, as n has only 24 bits and this leaves the top 6.
        out += kAlphabet[n >> 18];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += kAlphabet[n & 63];
    }
    // A single byte left over fills two digits, the second padded with zero bits: "M" gives
    // "TQ==".
    if (i + 1 == size) {
        const unsigned n = bytes[i] << 16;
        out += kAlphabet[n >> 18];
        out += kAlphabet[n >> 12 & 63];
        out += "==";
    } else if (i + 2 == size) {
        const unsigned n = bytes[i] << 16 | bytes[i + 1] << 8;
        out += kAlphabet[n >> 18];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += '=';
    }
}

void appendOid(std::string& out, const char* oid) {
    out += R"({"$oid":")";
    for (int i = 0; i < 12; ++i) {
        // Unsigned, so that a byte such as 0xA5 is not negative and indexes the table as 10 and 5.
        const unsigned char byte = static_cast<unsigned char>(oid[i]);
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    out += "\"}";
}

// A string value: an int32 size (with the closing NUL) and the bytes.
void appendStringValue(std::string& out, const char* value) {
    // The stored size counts the closing NUL, which is left out; a NUL inside the text is kept and
    // escaped.
    appendJsonString(out, value + 4, static_cast<std::size_t>(readInt32(value) - 1));
}

void appendDate(std::string& out, long long ms) {
    // Inside this range the year has four digits and the remainder below is not negative. Dates
    // before 1970 take the numeric form.
    if (ms < 0 || ms > kLastIsoDateMs) {
        out += R"({"$date":{"$numberLong":")";
        appendNumber(out, ms);
        out += "\"}}";
        return;
    }
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    // Gives UTC, matching the Z at the end, and fills the caller's struct instead of a shared
    // static one.
    gmtime_r(&seconds, &parts);
    char text[40];
    const int millis = static_cast<int>(ms % 1000);
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    out += R"({"$date":")";
    out += text;
    // Whole seconds omit the fraction: 1000 ends in 00:00:01Z, 1500 in 00:00:01.500Z.
    if (millis != 0) {
        std::snprintf(text, sizeof text, ".%03d", millis);
        out += text;
    }
    out += "Z\"}";
}

}  // namespace

void appendJsonString(std::string& out, const char* bytes, std::size_t size) {
    out += '"';
    for (std::size_t i = 0; i < size; ++i) {
        // With a signed char, bytes from 0x80 up would be negative and fall into the control
        // character branch.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// The walk starts after the int32 length and ends at the type byte 0, without using the length
// itself. For an array the names are dropped and the order of the bytes decides.
void appendJsonDocument(std::string& out, const char* document, bool asArray) {
    out += asArray ? '[' : '{';
    const char* at = document + 4;
    bool first = true;
    while (*at != EOO) {
        const RawElement e = rawElement(at);
        if (!first) out += ',';
        first = false;
        if (!asArray) {
            appendJsonString(out, e.name, e.nameSize);
            out += ':';
        }
        appendJsonValue(out, e.type, e.value);
        at = e.end;
    }
    out += asArray ? ']' : '}';
}

void appendJsonValue(std::string& out, BSONType type, const char* value) {
    // There is no default branch: a type byte outside the list writes nothing.
    switch (type) {
        case EOO:
            return;
        case NumberDouble:
            appendDouble(out, readDouble(value));
            return;
        case String:
            appendStringValue(out, value);
            return;
        case Object:
        case Array:
            appendJsonDocument(out, value, type == Array);
            return;
        case BinData: {
            int size = readInt32(value);
            // Past the int32 length and the subtype byte.
            const char* bytes = value + 5;
            const unsigned char subtype = static_cast<unsigned char>(value[4]);
            if (subtype == ByteArrayDeprecated && size >= 4) {
                // The old binary subtype repeats the length inside; JSON carries only the payload.
                bytes += 4;
                size -= 4;
            }
            out += R"({"$binary":{"base64":")";
            appendBase64(out, reinterpret_cast<const unsigned char*>(bytes), static_cast<std::size_t>(size));
            out += R"(","subType":")";
            // Two digits in every case: subtype 0 gives 00, subtype 128 gives 80.
            out += kHex[subtype >> 4];
            out += kHex[subtype & 15];
            out += "\"}}";
            return;
        }
        case Undefined:
            out += R"({"$undefined":true})";
            return;
        case jstOID:
            appendOid(out, value);
            return;
        case Bool:
            out += *value ? "true" : "false";
            return;
        case Date:
            appendDate(out, readInt64(value));
            return;
        case jstNULL:
            out += "null";
            return;
        case RegEx: {
            // Two NUL-terminated strings lie back to back with no sizes, so the options are found
            // by measuring the pattern.
            const std::size_t patternSize = std::strlen(value);
            const char* options = value + patternSize + 1;
            out += R"({"$regularExpression":{"pattern":)";
            appendJsonString(out, value, patternSize);
            out += R"(,"options":)";
            appendJsonString(out, options, std::strlen(options));
            out += "}}";
            return;
        }
        case DBRef:
            out += R"({"$dbPointer":{"$ref":)";
            appendStringValue(out, value);
            out += R"(,"$id":)";
            // The 12 id bytes follow the string; its stored size already counts the NUL.
            appendOid(out, value + 4 + readInt32(value));
            out += "}}";
            return;
        case Code:
            out += R"({"$code":)";
            appendStringValue(out, value);
            out += '}';
            return;
        case Symbol:
            out += R"({"$symbol":)";
            appendStringValue(out, value);
            out += '}';
            return;
        case CodeWScope: {
            // Skips the total size; the code string comes next and the scope document right after
            // it.
            const char* code = value + 4;
            out += R"({"$code":)";
            appendStringValue(out, code);
            out += R"(,"$scope":)";
            appendJsonDocument(out, code + 4 + readInt32(code), false);
            out += '}';
            return;
        }
        case NumberInt:
            appendNumber(out, readInt32(value));
            return;
        case Timestamp: {
            // The high half is t and the low half is i: 0x0000000500000002 gives t 5 and i 2.
            // Going unsigned keeps a t of 2^31 or more from printing as negative.
            const unsigned long long stamp = static_cast<unsigned long long>(readInt64(value));
            out += R"({"$timestamp":{"t":)";
            appendNumber(out, static_cast<unsigned>(stamp >> 32));
            out += R"(,"i":)";
            appendNumber(out, static_cast<unsigned>(stamp & 0xFFFFFFFFu));
            out += "}}";
            return;
        }
        case NumberLong:
            // Written bare like an int32, so the text does not keep the type: an int64 5 comes
            // back from fromjson() as an int32.
            appendNumber(out, readInt64(value));
            return;
        case NumberDecimal: {
            bson_decimal128_t decimal;
            // The low 8 bytes come first. They are copied because the value may not be aligned for
            // a 64-bit load.
            std::memcpy(&decimal.low, value, 8);
            std::memcpy(&decimal.high, value + 8, 8);
            char text[BSON_DECIMAL128_STRING];
            bson_decimal128_to_string(&decimal, text);
            out += R"({"$numberDecimal":")";
            out += text;
            out += "\"}";
            return;
        }
        case MinKey:
            out += R"({"$minKey":1})";
            return;
        case MaxKey:
            out += R"({"$maxKey":1})";
            return;
    }
}

}  // namespace bson
