#pragma once
// Declaring a record: each field is written once, in a field list, and its member, descriptor,
// typed access, copying, text and document form all follow from that line.
//
//   #define KD_FIELDS_CExample(F, FX)  (each line but the last ends with a backslash)
//       F(1, int, m_nCount, 0)
//       F(2, std::string, m_strName, KD_DEFAULT)
//       FX(3, std::string, m_strPassword, "m_strPassword", FF_SECRET, KD_DEFAULT)
//
//   class CExample : public IData {                  // or a record it extends
//       KD_RECORD(CExample, IData, 20001, 20001, KD_FIELDS_CExample)
//   };
//
// and in one source file: KD_DEFINE_RECORD(CExample, KD_FIELDS_CExample).
//
// F(id, type, member, default...) declares `type member{default}` stored under the member's
// name; FX(id, type, member, docName, flags, default...) also gives the document key and flags.
// KD_DEFAULT leaves the member value-initialised (empty text, list, record pointer). A type with
// a comma in it needs an alias first. Field ids are unique within the record including the fields
// of the record it extends; the registry checks both at the first use of the descriptor.
#include "recbag/FieldDes.h"
#include "recbag/IData.h"
#include "recbag/StructDes.h"
#include "recbag/detail/MemberField.h"

#include <boost/make_shared.hpp>

#include <memory>
#include <type_traits>
#include <vector>

#define KD_DEFAULT

#define KD_RECORD(Class, BaseClass, typeId, baseId, FIELDS)                                   \
public:                                                                                       \
    using RecordBase = BaseClass;                                                             \
    static constexpr int TYPE_ID = typeId;                                                    \
    static constexpr int BASE_ID = baseId;                                                    \
    static const ::kdservice::StructDes& structDes();                                         \
    const ::kdservice::StructDes& getStructDes() const override;                              \
    FIELDS(KD_RECORD_MEMBER_, KD_RECORD_MEMBER_X_)

#define KD_RECORD_MEMBER_(id, type, member, ...) type member{__VA_ARGS__};
#define KD_RECORD_MEMBER_X_(id, type, member, docName, flags, ...) type member{__VA_ARGS__};

// The descriptor lives in a function of this file only, so that getStructDes, which typed access
// calls on every read, reaches it without a call through the symbol table.
#define KD_DEFINE_RECORD(Class, FIELDS)                                                       \
    static const ::kdservice::StructDes& kdRecordDes_##Class() {                              \
        using ThisRecord [[maybe_unused]] = Class;                                            \
        static const ::kdservice::StructDes des = ::kdservice::detail::describeRecord<Class>( \
            #Class, {FIELDS(KD_RECORD_FIELD_, KD_RECORD_FIELD_X_)});                          \
        return des;                                                                           \
    }                                                                                         \
    const ::kdservice::StructDes& Class::structDes() { return kdRecordDes_##Class(); }       \
    const ::kdservice::StructDes& Class::getStructDes() const { return kdRecordDes_##Class(); }

#define KD_RECORD_FIELD_(id, type, member, ...) \
    ::kdservice::detail::fieldSpec(id, #member, #member, ::kdservice::FF_NONE, &ThisRecord::member, #type),
#define KD_RECORD_FIELD_X_(id, type, member, docName, flags, ...) \
    ::kdservice::detail::fieldSpec(id, #member, docName, flags, &ThisRecord::member, #type),

namespace kdservice {
namespace detail {

// One field of a record's declaration, before the descriptor takes ownership of its operations.
struct FieldSpec {
    FieldDes des;
    FieldOps* ops;
};

template <class Owner, class T>
FieldSpec fieldSpec(int id, const char* name, const char* docName, int flags, T Owner::*member,
                    const char* typeName) {
    auto* ops = new MemberField<Owner, T>(member, typeName);
    return FieldSpec{FieldDes{id, FieldTraits<T>::kind, name, docName, flags, ops}, ops};
}

template <class Record>
boost::shared_ptr<IData> createRecord() {
    return boost::make_shared<Record>();
}

// The descriptor of a record: the base record's fields first, then the record's own.
StructDes makeStructDes(int id, int baseId, const char* name, const StructDes* base,
                        std::initializer_list<FieldSpec> own, StructDes::Factory create);

template <class Record>
StructDes describeRecord(const char* name, std::initializer_list<FieldSpec> own) {
    using Base = typename Record::RecordBase;
    static_assert(std::is_base_of_v<IData, Record>, "a record derives from IData");
    const StructDes* base = nullptr;
    if constexpr (!std::is_same_v<Base, IData>) base = &Base::structDes();
    return makeStructDes(Record::TYPE_ID, Record::BASE_ID, name, base, own, &createRecord<Record>);
}

}  // namespace detail
}  // namespace kdservice
