/*
 * Connects records to the BSON codec interface, once for a record by reference and once for a
 * shared pointer to one. Writing is the same for both and goes to the kdservice::detail helpers.
 * Reading differs: the first fills a record the caller already has, the second replaces the
 * pointer.
 */
#include "recbag/RecordCodec.h"

#include "recbag/detail/BsonValue.h"

namespace utils {

using kdservice::IData;

Codec<IData>& Codec<IData>::instance() {
    // A function-local static is created on first use, and C++ makes that creation thread-safe.
    static Codec codec;
    return codec;
}

void Codec<IData>::appendToBuilder(bson::BSONObjBuilder& builder, std::string_view name, const IData& value) const {
    kdservice::detail::appendRecordValue(builder, name, &value);
}

// The V2 calls forward to the plain ones, so both write the same document.
void Codec<IData>::appendToBuilderV2(bson::BSONObjBuilder& builder, std::string_view name, const IData& value) const {
    appendToBuilder(builder, name, value);
}

void Codec<IData>::appendToArrayBuilder(bson::BSONArrayBuilder& builder, const IData& value) const {
    kdservice::detail::appendRecordElement(builder, &value);
}

void Codec<IData>::appendToArrayBuilderV2(bson::BSONArrayBuilder& builder, const IData& value) const {
    appendToArrayBuilder(builder, value);
}

void Codec<IData>::bsonValue(const bson::BSONElement& element, IData& value) const {
    // The element must be checked before Obj() treats it as a document.
    kdservice::detail::requireRecordDocument(element);
    value.bsonValueFromObj(element.Obj());
}

using RecordPtr = boost::shared_ptr<IData>;

Codec<RecordPtr>& Codec<RecordPtr>::instance() {
    static Codec codec;
    return codec;
}

void Codec<RecordPtr>::appendToBuilder(bson::BSONObjBuilder& builder, std::string_view name,
                                       const RecordPtr& value) const {
    // get() may pass null on to the helper, a case the reference codec does not have.
    kdservice::detail::appendRecordValue(builder, name, value.get());
}

void Codec<RecordPtr>::appendToBuilderV2(bson::BSONObjBuilder& builder, std::string_view name,
                                         const RecordPtr& value) const {
    appendToBuilder(builder, name, value);
}

void Codec<RecordPtr>::appendToArrayBuilder(bson::BSONArrayBuilder& builder, const RecordPtr& value) const {
    kdservice::detail::appendRecordElement(builder, value.get());
}

void Codec<RecordPtr>::appendToArrayBuilderV2(bson::BSONArrayBuilder& builder, const RecordPtr& value) const {
    appendToArrayBuilder(builder, value);
}

void Codec<RecordPtr>::bsonValue(const bson::BSONElement& element, RecordPtr& value) const {
    // If reading throws, the assignment is not reached and the caller's pointer stays as it was.
    value = kdservice::detail::readRecordDocument(element, nullptr, 0);
}

}  // namespace utils
