/*
 * Implements the type-independent side of records: access to fields by id, deep copy, text,
 * hashing and locking. Each operation asks getStructDes() for the descriptor of the actual type
 * and then works through the m_pOps of its fields. Typed getters and setters first pass through
 * fieldOfKind, which turns an unknown id or a wrong kind into a KDError. Copying and text output
 * hold the record's lock for the whole walk, whereas the typed accessors take none here, so
 * callers that need several fields to agree hold an IData::Lock around them.
 */
#include "recbag/IData.h"

#include "recbag/FieldOps.h"
#include "recbag/RecordError.h"

#include "utils/Hash.h"
#include "utils/KDError.h"

#include <fmt/format.h>

namespace kdservice {
namespace {

// These names go into error messages; a number outside the list still yields text, so reporting a
// bad descriptor cannot fail here.
const char* kindName(int kind) {
    switch (kind) {
        case FT_BOOL: return "bool";
        case FT_INT: return "int";
        case FT_LONG: return "int64";
        case FT_DOUBLE: return "double";
        case FT_STRING: return "text";
        case FT_IDATA: return "record";
        case FT_VBOOL: return "list of bool";
        case FT_VINT: return "list of int";
        case FT_VLONG: return "list of int64";
        case FT_VDOUBLE: return "list of double";
        case FT_VSTRING: return "list of text";
        case FT_VIDATA: return "list of records";
        case FT_STRING_MAP: return "text map";
        case FT_BSON: return "document";
        default: return "unknown kind";
    }
}

std::string recordText(const IData& record, bool brief) {
    // Holding the lock across the loop keeps another thread that also locks from changing fields
    // halfway through the text. Since the lock is recursive, a caller may already hold it.
    IData::Lock lock(record);
    const StructDes& des = record.getStructDes();
    std::string out = des.m_strName;
    out += '{';
    for (size_t i = 0; i < des.m_fields.size(); ++i) {
        const FieldDes& field = des.m_fields[i];
        if (i) out += ", ";
        out += field.m_strName;
        out += ": ";
        // The flag is tested before the operations are called, so a secret value never enters the
        // output, in full or brief form.
        if (field.m_nFlags & FF_SECRET) {
            out += "***";
        } else {
            field.m_pOps->appendText(record, out, brief);
        }
    }
    out += '}';
    return out;
}

}  // namespace

IData::Lock::Lock(const IData& record) : m_mutex(record.m_mutex) { m_mutex.lock(); }

// The test sits in the initializer because m_mutex must be bound before the body runs. The lock
// takes no share in the pointer's ownership: the caller keeps the record alive until the lock is
// gone.
IData::Lock::Lock(const boost::shared_ptr<IData>& record)
    : m_mutex(record ? record->m_mutex
                     : throw utils::KDError(RECORD_FIELD_ERROR, "cannot lock an empty record")) {
    m_mutex.lock();
}

IData::Lock::~Lock() { m_mutex.unlock(); }

IData::~IData() = default;

// Types without a key of their own keep this empty one, and their records then all hash alike for
// a given seed.
std::string IData::getKey() const { return std::string(); }

// Seed 0 returns the plain hash of the key. Another seed is mixed in with unsigned arithmetic,
// where overflow wraps, and both shifts use the hash as it was before the XOR.
uint64_t IData::getHashKey(uint64_t seed) const {
    uint64_t hash = utils::hash(getKey());
    if (seed != 0) hash ^= seed + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
}

// The descriptor's factory makes an object of the actual type, even when called through a base
// pointer. Only fields listed in the descriptor are carried over, secret ones included. The new
// record needs no lock, as no other thread knows it yet.
boost::shared_ptr<IData> IData::copy() const {
    Lock lock(*this);
    const StructDes& des = getStructDes();
    boost::shared_ptr<IData> out = des.create();
    for (const FieldDes& field : des.m_fields) field.m_pOps->copyDeep(*out, *this);
    return out;
}

std::string IData::toString() const { return recordText(*this, false); }

std::string IData::toLog() const { return recordText(*this, true); }

namespace {

// Kept out of line and marked cold so that message formatting does not weigh on the successful
// path of each field access.
[[noreturn, gnu::cold, gnu::noinline]] void throwFieldError(const StructDes& des, const FieldDes* field,
                                                            int fieldId, int kind) {
    if (!field) {
        throw utils::KDError(RECORD_FIELD_ERROR, fmt::format("{} has no field {}", des.m_strName, fieldId));
    }
    throw utils::KDError(RECORD_FIELD_ERROR, fmt::format("field {} ({}) of {} holds a {}, not a {}", fieldId,
                                                         field->m_strName, des.m_strName, kindName(field->m_nType),
                                                         kindName(kind)));
}

}  // namespace

// With orInt, an int field is accepted alongside the requested kind. So getLong(2) works on an int
// field, while setData(2, int64_t{1}) is refused, because that overload leaves orInt off.
const FieldDes& IData::fieldOfKind(int fieldId, int kind, bool orInt) const {
    const StructDes& des = getStructDes();
    const FieldDes* field = des.findField(fieldId);
    if (!field || (field->m_nType != kind && !(orInt && field->m_nType == FT_INT))) {
        throwFieldError(des, field, fieldId, kind);
    }
    return *field;
}

bool IData::getBool(int id) const { return fieldOfKind(id, FT_BOOL).m_pOps->getBool(*this); }
int IData::getInt(int id) const { return fieldOfKind(id, FT_INT).m_pOps->getInt(*this); }
int64_t IData::getLong(int id) const {
    const FieldDes& field = fieldOfKind(id, FT_LONG, true);
    // The int operations must be chosen for an int field, as its getLong would end in wrongKind();
    // the result then widens without loss.
    return field.m_nType == FT_INT ? field.m_pOps->getInt(*this) : field.m_pOps->getLong(*this);
}
double IData::getDouble(int id) const { return fieldOfKind(id, FT_DOUBLE).m_pOps->getDouble(*this); }
const std::string& IData::getString(int id) const { return fieldOfKind(id, FT_STRING).m_pOps->getString(*this); }
boost::shared_ptr<IData> IData::getIData(int id) const { return fieldOfKind(id, FT_IDATA).m_pOps->getIData(*this); }
const std::vector<bool>& IData::getVBool(int id) const { return fieldOfKind(id, FT_VBOOL).m_pOps->getVBool(*this); }
const std::vector<int>& IData::getVInt(int id) const { return fieldOfKind(id, FT_VINT).m_pOps->getVInt(*this); }
const std::vector<int64_t>& IData::getVLong(int id) const {
    return fieldOfKind(id, FT_VLONG).m_pOps->getVLong(*this);
}
const std::vector<double>& IData::getVDouble(int id) const {
    return fieldOfKind(id, FT_VDOUBLE).m_pOps->getVDouble(*this);
}
const std::vector<std::string>& IData::getVString(int id) const {
    return fieldOfKind(id, FT_VSTRING).m_pOps->getVString(*this);
}
// Returned by value: a field may hold pointers to a more specific record type, and such a vector
// cannot be viewed as a vector of IData pointers.
std::vector<boost::shared_ptr<IData>> IData::getVIData(int id) const {
    return fieldOfKind(id, FT_VIDATA).m_pOps->getVIData(*this);
}
const TStringMap& IData::getStringMap(int id) const {
    return fieldOfKind(id, FT_STRING_MAP).m_pOps->getStringMap(*this);
}

void IData::setData(int id, bool value) { fieldOfKind(id, FT_BOOL).m_pOps->setBool(*this, value); }
// An int fits both integer kinds, so the field's own kind decides which setter runs. A double
// field is still refused.
void IData::setData(int id, int value) {
    const FieldDes& field = fieldOfKind(id, FT_LONG, true);
    if (field.m_nType == FT_INT) {
        field.m_pOps->setInt(*this, value);
    } else {
        field.m_pOps->setLong(*this, value);
    }
}
void IData::setData(int id, int64_t value) { fieldOfKind(id, FT_LONG).m_pOps->setLong(*this, value); }
void IData::setData(int id, double value) { fieldOfKind(id, FT_DOUBLE).m_pOps->setDouble(*this, value); }
void IData::setData(int id, const std::string& value) {
    fieldOfKind(id, FT_STRING).m_pOps->setString(*this, value);
}
// Without this overload a string literal would pick the bool one, since pointer to bool is a
// built-in conversion and outranks building a std::string. Null is rejected first because
// std::string cannot be built from it.
void IData::setData(int id, const char* value) {
    if (!value) throw utils::KDError(RECORD_FIELD_ERROR, fmt::format("null text for field {}", id));
    setData(id, std::string(value));
}
void IData::setData(int id, const boost::shared_ptr<IData>& value) {
    fieldOfKind(id, FT_IDATA).m_pOps->setIData(*this, value);
}
void IData::setData(int id, const std::vector<bool>& value) {
    fieldOfKind(id, FT_VBOOL).m_pOps->setVBool(*this, value);
}
void IData::setData(int id, const std::vector<int>& value) { fieldOfKind(id, FT_VINT).m_pOps->setVInt(*this, value); }
void IData::setData(int id, const std::vector<int64_t>& value) {
    fieldOfKind(id, FT_VLONG).m_pOps->setVLong(*this, value);
}
void IData::setData(int id, const std::vector<double>& value) {
    fieldOfKind(id, FT_VDOUBLE).m_pOps->setVDouble(*this, value);
}
void IData::setData(int id, const std::vector<std::string>& value) {
    fieldOfKind(id, FT_VSTRING).m_pOps->setVString(*this, value);
}
void IData::setData(int id, const std::vector<boost::shared_ptr<IData>>& value) {
    fieldOfKind(id, FT_VIDATA).m_pOps->setVIData(*this, value);
}
void IData::setData(int id, const TStringMap& value) {
    fieldOfKind(id, FT_STRING_MAP).m_pOps->setStringMap(*this, value);
}

}  // namespace kdservice
