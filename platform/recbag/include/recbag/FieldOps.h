#pragma once
#include "recbag/FieldTypes.h"

#include "bson/BSONElement.h"
#include "bson/BSONObjBuilder.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kdservice {

class IData;

// How one field of a record type is reached: made once per field by its declaration
// (detail::MemberField) and shared by all records of the type.
//
// Each implementation serves the typed reads and writes of its own kind only; the others throw
// std::logic_error. IData checks the field's kind before it calls one, so through IData that
// never happens.
class FieldOps {
public:
    virtual ~FieldOps();

    virtual bool getBool(const IData& record) const;
    virtual int getInt(const IData& record) const;
    virtual int64_t getLong(const IData& record) const;
    virtual double getDouble(const IData& record) const;
    virtual const std::string& getString(const IData& record) const;
    virtual boost::shared_ptr<IData> getIData(const IData& record) const;
    virtual const std::vector<bool>& getVBool(const IData& record) const;
    virtual const std::vector<int>& getVInt(const IData& record) const;
    virtual const std::vector<int64_t>& getVLong(const IData& record) const;
    virtual const std::vector<double>& getVDouble(const IData& record) const;
    virtual const std::vector<std::string>& getVString(const IData& record) const;
    virtual std::vector<boost::shared_ptr<IData>> getVIData(const IData& record) const;
    virtual const TStringMap& getStringMap(const IData& record) const;

    virtual void setBool(IData& record, bool value) const;
    virtual void setInt(IData& record, int value) const;
    virtual void setLong(IData& record, int64_t value) const;
    virtual void setDouble(IData& record, double value) const;
    virtual void setString(IData& record, const std::string& value) const;
    // Throws utils::KDError when the value is not of the field's record type.
    virtual void setIData(IData& record, const boost::shared_ptr<IData>& value) const;
    virtual void setVBool(IData& record, const std::vector<bool>& value) const;
    virtual void setVInt(IData& record, const std::vector<int>& value) const;
    virtual void setVLong(IData& record, const std::vector<int64_t>& value) const;
    virtual void setVDouble(IData& record, const std::vector<double>& value) const;
    virtual void setVString(IData& record, const std::vector<std::string>& value) const;
    // Throws utils::KDError when an element is not of the field's record type.
    virtual void setVIData(IData& record, const std::vector<boost::shared_ptr<IData>>& value) const;
    virtual void setStringMap(IData& record, const TStringMap& value) const;

    // dst's field becomes a copy of src's; nested records are copied with IData::copy.
    virtual void copyDeep(IData& dst, const IData& src) const = 0;
    // dst's field takes src's value; src's field is left valid but unspecified.
    virtual void move(IData& dst, IData& src) const = 0;
    // Appends the value as text (IData::toString, or IData::toLog when brief).
    virtual void appendText(const IData& record, std::string& out, bool brief) const = 0;
    // Appends the value to a document under the given name.
    virtual void appendBson(const IData& record, bson::BSONObjBuilder& builder, std::string_view name) const = 0;
    // Sets the value from a document element; depth counts the records being read around it.
    // Throws utils::KDError (RECORD_DOCUMENT_ERROR) for an element that does not fit; the field
    // may then hold a partial value (IData::bsonValueFromObj reads into a scratch record).
    virtual void readBson(IData& record, const bson::BSONElement& element, int depth) const = 0;
};

}  // namespace kdservice
