#pragma once

namespace kdservice {

// Error ids of the record layer, carried by the utils::KDError it throws.
// A field id the record does not have, or a value of another kind than the field's.
constexpr int RECORD_FIELD_ERROR = 300100;
// A document that does not fit the record: a field of the wrong BSON type or out of range,
// another record type, an unregistered type, or nesting beyond the limit.
constexpr int RECORD_DOCUMENT_ERROR = 300101;
// A record type or enumeration registered twice with different descriptors.
constexpr int RECORD_REGISTRY_ERROR = 300102;

}  // namespace kdservice
