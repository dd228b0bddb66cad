/*
 * Converts records to BSON documents and back, driven by the field descriptors. Writing goes from
 * toBson through appendRecordFields to the operations of each field, which call the append
 * functions here and come back to appendRecordFields for nested records. Reading runs the same
 * loop the other way: readRecordFields finds the field for each key and lets it read the element,
 * and readRecordDocument creates the nested records. Misfits are thrown as RECORD_DOCUMENT_ERROR
 * and gain the record and field name at each level on the way out.
 */
#include "recbag/detail/BsonValue.h"

#include "recbag/FieldOps.h"
#include "recbag/IData.h"
#include "recbag/RecordError.h"
#include "recbag/TypeManager.h"

#include "bson/BSONObjIterator.h"

#include "utils/KDError.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace kdservice {
namespace detail {
namespace {

const char* bsonTypeName(bson::BSONType type) {
    switch (type) {
        // EOO is the type of an element that is not there, as from a lookup that found no key.
        case bson::EOO: return "nothing";
        case bson::NumberDouble: return "a double";
        case bson::String: return "a text";
        case bson::Object: return "a document";
        case bson::Array: return "an array";
        case bson::BinData: return "binary data";
        case bson::Bool: return "a bool";
        case bson::Date: return "a date";
        case bson::jstNULL: return "null";
        case bson::NumberInt: return "an int32";
        case bson::NumberLong: return "an int64";
        default: return "another BSON type";
    }
}

// Being noreturn, it lets integralValue end its default case without a break or a value.
[[noreturn]] void throwExpected(const char* expected, const bson::BSONElement& e) {
    throw utils::KDError(RECORD_DOCUMENT_ERROR, fmt::format("expected {}, found {}", expected, bsonTypeName(e.type())));
}

// Used when the type is acceptable but the number is not, so the text shows the value instead of
// the type name.
[[noreturn]] void throwOutOfRange(const char* expected, const bson::BSONElement& e) {
    throw utils::KDError(RECORD_DOCUMENT_ERROR,
                         fmt::format("expected {}, found {} out of range", expected, e.toString(false)));
}

// An integral number of the element within [low, high]; throws for other types and values.
long long integralValue(const bson::BSONElement& e, long long low, long long high, const char* expected) {
    long long value = 0;
    switch (e.type()) {
        case bson::NumberInt: value = e.numberInt(); break;
        case bson::NumberLong: value = e.numberLong(); break;
        case bson::NumberDouble: {
            // This check must precede the cast, since converting a double outside the int64 range
            // is undefined. 2.5 fails because trunc gives 2; NaN fails because it equals nothing,
            // itself included; the infinities pass the trunc test and fail the bounds.
            const double d = e.numberDouble();
            // 2^63 is the first double above the int64 range.
            if (!(d == std::trunc(d)) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
                throwOutOfRange(expected, e);
            }
            value = static_cast<long long>(d);
            break;
        }
        default: throwExpected(expected, e);
    }
    // Narrows to the caller's range: an int64 of 3000000000 read for an int field is above
    // 2147483647 and throws instead of wrapping.
    if (value < low || value > high) throwOutOfRange(expected, e);
    return value;
}

}  // namespace

void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, bool value) { b.append(name, value); }
void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, int value) { b.append(name, value); }
// On some platforms int64_t is long; the cast selects the long long overload there too.
void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, int64_t value) {
    b.append(name, static_cast<long long>(value));
}
void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, double value) { b.append(name, value); }
void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, const std::string& value) {
    b.append(name, value);
}
void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, const bson::BSONObj& value) {
    b.append(name, value);
}

void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, const TStringMap& value) {
    bson::BSONObjBuilder map(b.subobjStart(name));
    for (const auto& entry : value) {
        // BSON keys end at their first NUL byte, so a key made of "a", NUL and "b" would be stored
        // as "a" and could collide with another entry.
        if (entry.first.find('\0') != std::string::npos) {
            throw utils::KDError(RECORD_DOCUMENT_ERROR,
                                 fmt::format("map key of {} holds a NUL byte and cannot be stored", name));
        }
        map.append(entry.first, entry.second);
    }
    map.done();
}

// Holds the record's lock until the last field is written. Nested records are locked in turn while
// the outer lock is still held.
void appendRecordFields(const IData& record, bson::BSONObjBuilder& b) {
    IData::Lock lock(record);
    const StructDes& des = record.getStructDes();
    b.append(TYPE_ID_KEY, des.m_nId);
    for (const FieldDes& field : des.m_fields) {
        // A skipped field is absent from the document, so reading that document into an existing
        // record leaves the field's current value there.
        if (field.m_nFlags & FF_SECRET) continue;
        field.m_pOps->appendBson(record, b, field.m_strDocName);
    }
}

void appendRecordValue(bson::BSONObjBuilder& b, std::string_view name, const IData* record) {
    if (!record) {
        b.appendNull(name);
        return;
    }
    // The nested builder writes into b's own buffer, so b must take no other field until done()
    // closes the nested document.
    bson::BSONObjBuilder sub(b.subobjStart(name));
    appendRecordFields(*record, sub);
    sub.done();
}

void appendRecordElement(bson::BSONArrayBuilder& array, const IData* record) {
    // A null holds the place of an empty pointer, so the list reads back with the same length and
    // order.
    if (!record) {
        array.appendNull();
        return;
    }
    bson::BSONObjBuilder sub(array.subobjStart());
    appendRecordFields(*record, sub);
    sub.done();
}

void readBsonValue(const bson::BSONElement& e, bool& value) {
    if (e.type() != bson::Bool) throwExpected("a bool", e);
    value = e.Bool();
}

void readBsonValue(const bson::BSONElement& e, int& value) {
    value = static_cast<int>(integralValue(e, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "an int32"));
}

// The limits are those of the type itself, so the checks on a double are the ones that can reject
// a number here.
void readBsonValue(const bson::BSONElement& e, int64_t& value) {
    value = integralValue(e, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), "an int64");
}

// An int64 beyond 2^53 is rounded to a double: 9007199254740993 reads as 9007199254740992.
void readBsonValue(const bson::BSONElement& e, double& value) {
    if (!e.isNumber()) throwExpected("a number", e);
    value = e.numberDouble();
}

void readBsonValue(const bson::BSONElement& e, std::string& value) {
    if (e.type() != bson::String) throwExpected("a text", e);
    value = e.String();
}

void readBsonValue(const bson::BSONElement& e, bson::BSONObj& value) {
    if (e.type() != bson::Object) throwExpected("a document", e);
    // e.Obj() refers to the memory of the document being read; getOwned gives the field a document
    // that outlives it.
    value = e.Obj().getOwned();
}

void readBsonValue(const bson::BSONElement& e, TStringMap& value) {
    if (e.type() != bson::Object) throwExpected("a document of texts", e);
    // Collected apart, so a bad entry leaves value unchanged. If a key occurs twice, the later
    // text wins.
    TStringMap read;
    for (bson::BSONObjIterator it(e.Obj()); it.more();) {
        bson::BSONElement entry = it.next();
        if (entry.type() != bson::String) {
            throw utils::KDError(RECORD_DOCUMENT_ERROR, fmt::format("entry {}: expected a text, found {}",
                                                                    entry.fieldName(), bsonTypeName(entry.type())));
        }
        read[entry.fieldName()] = entry.String();
    }
    value = std::move(read);
}

// The returned elements point into the array's memory, so the document must outlive them.
std::vector<bson::BSONElement> arrayElements(const bson::BSONElement& e) {
    if (e.type() != bson::Array) throwExpected("an array", e);
    return e.Array();
}

void requireRecordDocument(const bson::BSONElement& e) {
    if (e.type() != bson::Object) throwExpected("a record document", e);
}

boost::shared_ptr<IData> readRecordDocument(const bson::BSONElement& e, const StructDes* declared, int depth) {
    if (e.isNull()) return boost::shared_ptr<IData>();
    requireRecordDocument(e);
    // Nested records under bsonValueFromObj start at depth 1, so depths 1 to 15 are read and a
    // record at depth 16 throws: sixteen levels with the outer record.
    if (depth >= MAX_RECORD_DEPTH) {
        throw utils::KDError(RECORD_DOCUMENT_ERROR, fmt::format("records nest deeper than {}", MAX_RECORD_DEPTH));
    }
    const bson::BSONObj doc = e.Obj();
    const StructDes* des = declared;
    const bson::BSONElement typeElement = doc.getField(TYPE_ID_KEY);
    if (!typeElement.eoo()) {
        int typeId = 0;
        readBsonValue(typeElement, typeId);
        // A document of the declared type needs no registry lookup. Another id may name a derived
        // type; whether it fits the field is checked later, in readRecordValue.
        if (!declared || typeId != declared->m_nId) des = TypeManager::instance()->getStructDes(typeId);
        if (!des) {
            throw utils::KDError(RECORD_DOCUMENT_ERROR, fmt::format("record type {} is not registered", typeId));
        }
    } else if (!des) {
        throw utils::KDError(RECORD_DOCUMENT_ERROR, fmt::format("record document without {}", TYPE_ID_KEY));
    }
    // Starts from the type's default values, which stay in the fields the document does not
    // mention.
    boost::shared_ptr<IData> record = des->create();
    readRecordFields(*record, doc, depth + 1, nullptr);
    return record;
}

// Fields are set one by one, so a throw leaves the earlier ones changed; both callers here pass a
// newly created record. When given, present must already have one entry per field of the
// descriptor.
void readRecordFields(IData& record, const bson::BSONObj& doc, int depth, std::vector<char>* present) {
    const StructDes& des = record.getStructDes();
    for (bson::BSONObjIterator it(doc); it.more();) {
        const bson::BSONElement e = it.next();
        if (std::strcmp(e.fieldName(), TYPE_ID_KEY) == 0) {
            int typeId = 0;
            readBsonValue(e, typeId);
            // Matters for bsonValueFromObj, where the record's type is fixed beforehand;
            // readRecordDocument has already chosen the type by this id.
            if (typeId != des.m_nId) {
                throw utils::KDError(RECORD_DOCUMENT_ERROR, fmt::format("document of record type {} read as {} ({})",
                                                                        typeId, des.m_strName, des.m_nId));
            }
            continue;
        }
        const FieldDes* field = des.findFieldByDocName(e.fieldName());
        if (!field) continue;
        try {
            field->m_pOps->readBson(record, e, depth);
        } catch (const utils::KDError& error) {
            // Each nesting level adds its own prefix, so the text reads as a path from the outer
            // field to the failing one, as in "Outer.leg: Inner.price: expected a number, found a
            // text". The error id is kept.
            throw utils::KDError(error.errorID(), des.m_strName + "." + field->m_strDocName + ": " + error.errorMsg());
        }
        // findFieldByDocName returns a pointer into m_fields, so the difference is the field's
        // index.
        if (present) (*present)[field - des.m_fields.data()] = 1;
    }
}

// declared is null when the field's record class is abstract and has no descriptor; the text then
// says IData.
void throwRecordNotOfFieldType(const IData& record, const StructDes* declared) {
    throw utils::KDError(RECORD_DOCUMENT_ERROR, fmt::format("a {} record does not fit a field of {} records",
                                                            record.getStructDes().m_strName,
                                                            declared ? declared->m_strName : "IData"));
}

}  // namespace detail

bson::BSONObj IData::toBson() const {
    bson::BSONObjBuilder builder;
    detail::appendRecordFields(*this, builder);
    return builder.obj();
}

// Works as an update: fields the document leaves out keep their values. A nested record is
// replaced as a whole, not merged, so its unmentioned fields take their defaults.
void IData::bsonValueFromObj(const bson::BSONObj& document) {
    Lock lock(*this);
    const StructDes& des = getStructDes();
    // Read into a scratch record first, so a document that fails halfway changes nothing here.
    boost::shared_ptr<IData> scratch = des.create();
    std::vector<char> present(des.m_fields.size(), 0);
    // Depth 1 because this record is itself the first level.
    detail::readRecordFields(*scratch, document, 1, &present);
    // Reached after the whole document has been read. With two of five fields present, two are
    // moved and three stay untouched.
    for (size_t i = 0; i < present.size(); ++i) {
        if (present[i]) des.m_fields[i].m_pOps->move(*this, *scratch);
    }
}

}  // namespace kdservice
