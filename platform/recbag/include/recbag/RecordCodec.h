#pragma once
// The value codecs of records, beside those of the support library (utils/Codec.h): a record
// is written as an embedded document in its own document form (IData::toBson), an empty record
// pointer as null. The V2 forms write the same as the plain ones.
#include "recbag/IData.h"

#include "utils/Codec.h"

#include <boost/shared_ptr.hpp>

#include <string_view>

namespace utils {

// Writes and reads a record whose type the caller knows.
template <>
class Codec<kdservice::IData> {
public:
    static Codec& instance();

    void appendToBuilder(bson::BSONObjBuilder& builder, std::string_view name, const kdservice::IData& value) const;
    void appendToBuilderV2(bson::BSONObjBuilder& builder, std::string_view name, const kdservice::IData& value) const;
    void appendToArrayBuilder(bson::BSONArrayBuilder& builder, const kdservice::IData& value) const;
    void appendToArrayBuilderV2(bson::BSONArrayBuilder& builder, const kdservice::IData& value) const;
    // Fills value from an embedded document as IData::bsonValueFromObj does. Any other element
    // throws utils::KDError (RECORD_DOCUMENT_ERROR) and leaves value unchanged.
    void bsonValue(const bson::BSONElement& element, kdservice::IData& value) const;
};

// Writes and reads a record of any registered type, held by a shared pointer.
template <>
class Codec<boost::shared_ptr<kdservice::IData>> {
public:
    static Codec& instance();

    void appendToBuilder(bson::BSONObjBuilder& builder, std::string_view name,
                         const boost::shared_ptr<kdservice::IData>& value) const;
    void appendToBuilderV2(bson::BSONObjBuilder& builder, std::string_view name,
                           const boost::shared_ptr<kdservice::IData>& value) const;
    void appendToArrayBuilder(bson::BSONArrayBuilder& builder, const boost::shared_ptr<kdservice::IData>& value) const;
    void appendToArrayBuilderV2(bson::BSONArrayBuilder& builder,
                                const boost::shared_ptr<kdservice::IData>& value) const;
    // Null gives an empty pointer; a document gives a new record of the type its "_typeId" names
    // (registered in kdservice::TypeManager). Anything else throws utils::KDError
    // (RECORD_DOCUMENT_ERROR) and leaves value unchanged.
    void bsonValue(const bson::BSONElement& element, boost::shared_ptr<kdservice::IData>& value) const;
};

}  // namespace utils
