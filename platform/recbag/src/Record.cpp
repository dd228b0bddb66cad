/*
 * Builds type descriptors from field lists and reports records that do not fit a field's type.
 */
#include "recbag/Record.h"

#include <fmt/format.h>

namespace kdservice {
namespace detail {

StructDes makeStructDes(int id, int baseId, const char* name, const StructDes* base,
                        std::initializer_list<FieldSpec> own, StructDes::Factory create) {
    std::vector<std::unique_ptr<FieldOps>> ops;
    // Base fields come first and keep the m_pOps of the base descriptor, which must therefore
    // outlive this one. Only the own fields' operations change owner, into ops.
    std::vector<FieldDes> fields = base ? base->m_fields : std::vector<FieldDes>();
    for (const FieldSpec& spec : own) {
        ops.emplace_back(spec.ops);
        fields.push_back(spec.des);
    }
    return StructDes(id, baseId, name, std::move(fields), create, std::move(ops));
}

void throwWrongRecordType(const IData& value, const char* fieldType) {
    throw utils::KDError(RECORD_FIELD_ERROR, fmt::format("a {} record does not fit a field of type {}",
                                                         value.getStructDes().m_strName, fieldType));
}

}  // namespace detail
}  // namespace kdservice
