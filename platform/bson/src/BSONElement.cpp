/*
 * Reads one element in place: the constructor measures it with rawElement(), and the accessors
 * decode the value bytes on request. They differ in strictness: numberInt() and its like convert
 * between number types and give 0 for other types, while Int() and its like go through chk() and
 * raise on a mismatch. Elements and the nested documents made from them share the document's
 * buffer, so they keep an owned document's bytes alive; for a borrowed one the caller must.
 */
#include "bson/BSONElement.h"

#include "Bytes.h"
#include "JsonWriter.h"
#include "RawElement.h"
#include "bson/Assertion.h"
#include "bson/BSONObj.h"
#include "bson/BSONObjIterator.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace bson {
namespace {

// The end-of-object element: a type byte 0 and an empty name, so fieldName() reads "".
const char kEooBytes[2] = {0, 0};

// Casting an out-of-range double to int is undefined, hence the clamps. The lower bound is one
// below INT_MIN because the cast truncates: -2147483648.5 still becomes -2147483648.
int saturatedInt(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483648.0) return INT_MAX;
    if (d <= -2147483649.0) return INT_MIN;
    return static_cast<int>(d);
}

// The upper test is >= because LLONG_MAX, 2^63 - 1, has no exact double; the nearest one is 2^63,
// already too large to cast. -2^63 is exact and casts as it is.
long long saturatedLong(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return LLONG_MAX;
    if (d < -9223372036854775808.0) return LLONG_MIN;
    return static_cast<long long>(d);
}

// Exact comparison of a double with an int64 (no rounding of the integer to double).
bool doubleEqualsLong(double d, long long l) {
    // The range test comes before the cast, which is undefined outside int64. Comparing as
    // integers keeps 9007199254740993 apart from the double 9007199254740992.0.
    if (std::isnan(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return false;
    return std::trunc(d) == d && static_cast<long long>(d) == l;
}

// Integers meet as int64, so int32 5, int64 5 and double 5.0 are all equal. NaN equals NaN here,
// unlike ==, so a document holding one equals its copy.
bool numbersEqual(const BSONElement& a, const BSONElement& b) {
    if (a.type() == NumberDouble && b.type() == NumberDouble) {
        const double x = a.numberDouble();
        const double y = b.numberDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    if (a.type() == NumberDouble) return doubleEqualsLong(a.numberDouble(), b.numberLong());
    if (b.type() == NumberDouble) return doubleEqualsLong(b.numberDouble(), a.numberLong());
    return a.numberLong() == b.numberLong();
}

}  // namespace

BSONElement::BSONElement() noexcept
    : m_data(std::shared_ptr<const char>(), kEooBytes), m_fieldNameSize(1), m_totalSize(1) {}

// The bytes must already be sound, since rawElement() gets no buffer end to check against. The
// stored name size counts the closing NUL: "ab" gives 3.
BSONElement::BSONElement(std::shared_ptr<const char> data) noexcept : m_data(std::move(data)) {
    const RawElement e = rawElement(m_data.get());
    m_fieldNameSize = static_cast<int>(e.nameSize) + 1;
    m_totalSize = static_cast<int>(e.end - m_data.get());
}

bool BSONElement::isNumber() const {
    const BSONType t = type();
    return t == NumberDouble || t == NumberInt || t == NumberLong;
}

bool BSONElement::isABSONObj() const {
    const BSONType t = type();
    return t == Object || t == bson::Array;
}

int BSONElement::numberInt() const {
    switch (type()) {
        case NumberDouble:
            return saturatedInt(readDouble(value()));
        case NumberInt:
            return readInt32(value());
        case NumberLong:
            // Keeps the low 32 bits, unlike the clamped double case: int64 4294967297 gives 1, the
            // double 4294967297.0 gives INT_MAX.
            return static_cast<int>(static_cast<unsigned>(readInt64(value())));
        default:
            return 0;
    }
}

long long BSONElement::numberLong() const {
    switch (type()) {
        case NumberDouble:
            return saturatedLong(readDouble(value()));
        case NumberInt:
            return readInt32(value());
        case NumberLong:
            return readInt64(value());
        default:
            return 0;
    }
}

double BSONElement::numberDouble() const {
    switch (type()) {
        case NumberDouble:
            return readDouble(value());
        case NumberInt:
            return readInt32(value());
        case NumberLong:
            return static_cast<double>(readInt64(value()));
        default:
            return 0;
    }
}

int BSONElement::valuestrsize() const { return readInt32(value()); }

std::string BSONElement::str() const {
    // The length comes from the stored size, so NUL bytes inside the text survive.
    return type() == bson::String ? std::string(valuestr(), valuestrsize() - 1) : std::string();
}

// Returns the element itself so that callers can chain the read. A missing field gets its own
// message, as it has no name to report.
const BSONElement& BSONElement::chk(BSONType t) const {
    if (type() == t) return *this;
    if (eoo())
        throw assertion(kWrongType, "field not found, expected type " + std::to_string(t));
    throw assertion(kWrongType, "wrong type for field (" + std::string(fieldName()) + ") " +
                                    std::to_string(type()) + " != " + std::to_string(t));
}

std::string BSONElement::String() const { return chk(bson::String).str(); }
int BSONElement::Int() const { return readInt32(chk(NumberInt).value()); }
long long BSONElement::Long() const { return readInt64(chk(NumberLong).value()); }
double BSONElement::Double() const { return readDouble(chk(NumberDouble).value()); }
bool BSONElement::Bool() const { return *chk(bson::Bool).value() != 0; }

BSONObj BSONElement::Obj() const {
    if (!isABSONObj())
        throw assertion(kNotAnObject, "invalid parameter: expected an object (" + std::string(fieldName()) + ")");
    // The aliasing constructor points at the nested document but shares ownership of the whole
    // buffer, so nothing is copied.
    return BSONObj(std::shared_ptr<const char>(m_data, value()));
}

BSONObj BSONElement::embeddedObject() const { return Obj(); }

// The value: a total size, the code as a string (int32 size and bytes), then the scope.
BSONObj BSONElement::codeWScopeObject() const {
    // Skips the total size. For the code "x=1" the next int32 is 4, counting the NUL, so the scope
    // starts at code + 8.
    const char* code = chk(CodeWScope).value() + 4;
    return BSONObj(std::shared_ptr<const char>(m_data, code + 4 + readInt32(code)));
}

std::vector<BSONElement> BSONElement::Array() const {
    // Obj() would also accept a plain object, so the type is checked first.
    chk(bson::Array);
    std::vector<BSONElement> elements;
    for (BSONObjIterator it(Obj()); it.more();) elements.push_back(it.next());
    return elements;
}

const char* BSONElement::binData(int& len) const {
    chk(bson::BinData);
    len = readInt32(value());
    // The payload follows the int32 length and the subtype byte; the pointer stays inside the
    // document's buffer.
    return value() + 5;
}

BinDataType BSONElement::binDataType() const {
    return static_cast<BinDataType>(static_cast<unsigned char>(chk(bson::BinData).value()[4]));
}

bool BSONElement::valuesEqual(const BSONElement& other) const {
    // Numbers go first, or the type test below would part int32 5 from int64 5. Decimals are not
    // among them and compare by their bytes.
    if (isNumber() && other.isNumber()) return numbersEqual(*this, other);
    if (type() != other.type()) return false;
    if (isABSONObj()) return Obj() == other.Obj();
    if (type() == CodeWScope) {
        // The scope compares as a document, so the JSON text of code with scope, whose int64
        // values read back as int32, gives an equal value.
        const char* code = value() + 4;
        const char* otherCode = other.value() + 4;
        const int codeSize = 4 + readInt32(code);
        return codeSize == 4 + readInt32(otherCode) && std::memcmp(code, otherCode, codeSize) == 0 &&
               codeWScopeObject() == other.codeWScopeObject();
    }
    return valuesize() == other.valuesize() && std::memcmp(value(), other.value(), valuesize()) == 0;
}

std::string BSONElement::toString(bool includeFieldName) const {
    std::string out;
    if (includeFieldName && !eoo()) {
        appendJsonString(out, fieldName(), fieldNameSize() - 1);
        out += ':';
    }
    // Writes nothing for an end-of-object element, so a missing field gives the empty text.
    appendJsonValue(out, type(), value());
    return out;
}

}  // namespace bson
