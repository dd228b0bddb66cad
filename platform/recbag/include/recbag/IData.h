#pragma once
#include "recbag/FieldTypes.h"
#include "recbag/StructDes.h"

#include "bson/BSONObj.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kdservice {

// The base of every trading record. A record is a C++ class whose fields are declared once
// (Record.h); its descriptor (getStructDes) lets callers read and write fields by integer id,
// copy the record, turn it into text and into a BSON document and back.
//
// Typed access by field id takes no lock and allocates nothing except where a list of records
// has to be built (getVIData). Callers that share a record between threads hold IData::Lock
// around reads and writes that may race; copy(), toString(), toLog() and toBson() take that lock
// themselves (it is recursive, so holding it already is fine), and then the lock of each nested
// record in turn: a thread that holds a nested record's lock must not wait for its parent's.
//
// Reads and writes throw utils::KDError (RECORD_FIELD_ERROR) for a field id the record does
// not have or a value of another kind than the field's; getLong also reads int fields.
class IData {
public:
    // A scoped, recursive lock of one record.
    class Lock {
    public:
        explicit Lock(const IData& record);
        // Throws utils::KDError for an empty pointer.
        explicit Lock(const boost::shared_ptr<IData>& record);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        std::recursive_mutex& m_mutex;
    };

    virtual ~IData();

    virtual const StructDes& getStructDes() const = 0;
    // The id of the family the record is published under (subscriptions by data type).
    int getBaseId() const { return getStructDes().m_nBaseId; }

    // The key that identifies the record among records of its kind; "" for kinds without one.
    virtual std::string getKey() const;
    // utils::hash of getKey(); a non-zero seed is folded into it.
    uint64_t getHashKey(uint64_t seed) const;

    // A new record of the same type whose fields hold copies of this one's; nested records are
    // copied too, so changing the copy never changes this record.
    boost::shared_ptr<IData> copy() const;
    // Every field as "name: value", the type name first. Credentials show as "***".
    std::string toString() const;
    // A one-line form for logs: as toString, but nested records show only their type and key
    // and lists of records only their length.
    std::string toLog() const;

    // The record as a document: "_typeId" (the type id) first, then every field under its
    // document name, nested records as documents of the same form. Credentials are left out.
    bson::BSONObj toBson() const;
    // Sets the fields that the document names from their values and keeps the others. Unknown
    // names are skipped. A document of another record type, a value of the wrong kind or out of
    // range, an unregistered nested type or nesting deeper than 16 records throws
    // utils::KDError (RECORD_DOCUMENT_ERROR) naming the field, and leaves the record unchanged.
    void bsonValueFromObj(const bson::BSONObj& document);

    bool getBool(int fieldId) const;
    int getInt(int fieldId) const;
    int64_t getLong(int fieldId) const;
    double getDouble(int fieldId) const;
    const std::string& getString(int fieldId) const;
    boost::shared_ptr<IData> getIData(int fieldId) const;
    const std::vector<bool>& getVBool(int fieldId) const;
    const std::vector<int>& getVInt(int fieldId) const;
    const std::vector<int64_t>& getVLong(int fieldId) const;
    const std::vector<double>& getVDouble(int fieldId) const;
    const std::vector<std::string>& getVString(int fieldId) const;
    std::vector<boost::shared_ptr<IData>> getVIData(int fieldId) const;
    const TStringMap& getStringMap(int fieldId) const;

    void setData(int fieldId, bool value);
    // Also sets an int64 field.
    void setData(int fieldId, int value);
    void setData(int fieldId, int64_t value);
    void setData(int fieldId, double value);
    void setData(int fieldId, const std::string& value);
    void setData(int fieldId, const char* value);
    // The record must be of the field's record type (or derived from it), or empty.
    void setData(int fieldId, const boost::shared_ptr<IData>& value);
    void setData(int fieldId, const std::vector<bool>& value);
    void setData(int fieldId, const std::vector<int>& value);
    void setData(int fieldId, const std::vector<int64_t>& value);
    void setData(int fieldId, const std::vector<double>& value);
    void setData(int fieldId, const std::vector<std::string>& value);
    void setData(int fieldId, const std::vector<boost::shared_ptr<IData>>& value);
    void setData(int fieldId, const TStringMap& value);

protected:
    IData() = default;
    // Copies and assignments of records copy their fields (nested records stay shared) and
    // never the lock: each record keeps its own.
    IData(const IData&) {}
    IData& operator=(const IData&) { return *this; }

private:
    // The field with this id and kind (or, when orInt, an int field); throws otherwise.
    const FieldDes& fieldOfKind(int fieldId, int kind, bool orInt = false) const;

    mutable std::recursive_mutex m_mutex;
};

}  // namespace kdservice
