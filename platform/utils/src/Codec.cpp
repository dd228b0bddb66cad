/*
 * Writes C++ values into BSON objects and arrays and reads them back leniently. The append
 * overloads add a named field or an array item; the read overloads let numbers and Bools stand in
 * for one another and turn either into text, while other mismatched types raise an error. A
 * KDError travels as a subdocument, whose parts go through the int and string readers and so get
 * the same leniency.
 */
#include "utils/Codec.h"

#include <charconv>

namespace utils {
namespace codec_detail {
namespace {

// A number or Bool element; any other type raises the strict read's error for `expected`.
const bson::BSONElement& numeric(const bson::BSONElement& element, bson::BSONType expected) {
    // The expected type is itself a number or Bool, so chk is certain to fail for an element that
    // is neither.
    if (!element.isNumber() && element.type() != bson::Bool) element.chk(expected);
    return element;
}

void writeError(bson::BSONObjBuilder& builder, const KDError& value) {
    builder.append("ErrorID", value.errorID());
    builder.append("ErrorMsg", value.errorMsg());
}

template <typename Number>
std::string textOf(Number value) {
    // Room for the longest results: 20 characters for a 64-bit integer, 24 for a double in its
    // shortest form that reads back exactly. to_chars writes no terminator, so the length comes
    // from result.ptr; 1.0 gives "1".
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

void append(bson::BSONObjBuilder& builder, std::string_view name, bool value) { builder.append(name, value); }
void append(bson::BSONObjBuilder& builder, std::string_view name, int value) { builder.append(name, value); }
void append(bson::BSONObjBuilder& builder, std::string_view name, long long value) { builder.append(name, value); }
void append(bson::BSONObjBuilder& builder, std::string_view name, double value) { builder.append(name, value); }
void append(bson::BSONObjBuilder& builder, std::string_view name, const std::string& value) {
    builder.append(name, value);
}
void append(bson::BSONObjBuilder& builder, std::string_view name, const bson::BSONObj& value) {
    builder.append(name, value);
}
void append(bson::BSONObjBuilder& builder, std::string_view name, const KDError& value) {
    // The nested builder writes into the parent's buffer and closes the subdocument when it is
    // destroyed, so the parent must not be appended to before then.
    bson::BSONObjBuilder error(builder.subobjStart(name));
    writeError(error, value);
}

void append(bson::BSONArrayBuilder& builder, bool value) { builder.append(value); }
void append(bson::BSONArrayBuilder& builder, int value) { builder.append(value); }
void append(bson::BSONArrayBuilder& builder, long long value) { builder.append(value); }
void append(bson::BSONArrayBuilder& builder, double value) { builder.append(value); }
void append(bson::BSONArrayBuilder& builder, const std::string& value) { builder.append(value); }
void append(bson::BSONArrayBuilder& builder, const bson::BSONObj& value) { builder.append(value); }
void append(bson::BSONArrayBuilder& builder, const KDError& value) {
    bson::BSONObjBuilder error(builder.subobjStart());
    writeError(error, value);
}

void read(const bson::BSONElement& element, bool& value) {
    const bson::BSONElement& e = numeric(element, bson::Bool);
    // Compared as a double, so that 0.5 reads as true; an integer conversion would cut it to 0.
    value = e.type() == bson::Bool ? e.Bool() : e.numberDouble() != 0;
}

void read(const bson::BSONElement& element, int& value) {
    const bson::BSONElement& e = numeric(element, bson::NumberInt);
    value = e.type() == bson::Bool ? e.Bool() : e.numberInt();
}

void read(const bson::BSONElement& element, long long& value) {
    const bson::BSONElement& e = numeric(element, bson::NumberLong);
    value = e.type() == bson::Bool ? e.Bool() : e.numberLong();
}

void read(const bson::BSONElement& element, double& value) {
    const bson::BSONElement& e = numeric(element, bson::NumberDouble);
    value = e.type() == bson::Bool ? e.Bool() : e.numberDouble();
}

void read(const bson::BSONElement& element, std::string& value) {
    switch (element.type()) {
        case bson::String:
            // The stored size counts the terminating zero byte: "abc" has size 4 and yields 3
            // characters. Passing the length also keeps zero bytes inside the text.
            value.assign(element.valuestr(), element.valuestrsize() - 1);
            return;
        case bson::NumberInt:
        case bson::NumberLong:
            value = textOf(element.numberLong());
            return;
        case bson::NumberDouble:
            value = textOf(element.numberDouble());
            return;
        case bson::Bool:
            value = element.Bool() ? "true" : "false";
            return;
        default:
            // Raises the type error, since a String has already returned above; value is left
            // untouched.
            element.chk(bson::String);
    }
}

void read(const bson::BSONElement& element, bson::BSONObj& value) { value = element.Obj(); }

void read(const bson::BSONElement& element, KDError& value) {
    const bson::BSONObj document = element.Obj();
    const bson::BSONElement id = document["ErrorID"];
    const bson::BSONElement message = document["ErrorMsg"];
    // Both parts are read before either is stored, so a bad one leaves value as it was.
    int errorId = value.errorID();
    std::string errorMsg = value.errorMsg();
    // An absent field keeps the value's current part: reading {ErrorID: 7} into (5, "x") gives (7,
    // "x"). A field that is present but null is not absent, so it raises the type error.
    if (!id.eoo()) read(id, errorId);
    if (!message.eoo()) read(message, errorMsg);
    value = KDError(errorId, std::move(errorMsg));
}

}  // namespace codec_detail
}  // namespace utils
