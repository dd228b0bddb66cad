/*
 * Gives generic code typed access to one data member of a record class through the FieldOps
 * interface. The object holds a pointer to member and no record, so one instance serves all
 * records of the type, and the record comes in with each call. The member's kind is fixed at
 * compile time: the accessor of that kind works on the member, the others go to the FieldOps base
 * version. Copying, moving, text and BSON work for the supported kinds, with nested records
 * handled apart from plain values and lists.
 */
#pragma once
#include "recbag/FieldOps.h"
#include "recbag/IData.h"
#include "recbag/RecordError.h"
#include "recbag/detail/BsonValue.h"
#include "recbag/detail/FieldText.h"
#include "recbag/detail/FieldTraits.h"

#include "utils/KDError.h"

#include <boost/pointer_cast.hpp>

#include <utility>

namespace kdservice {
namespace detail {

// Throws the error of a record that does not fit a field's record type.
[[noreturn]] void throwWrongRecordType(const IData& value, const char* fieldType);

// An empty pointer gives an empty pointer, so a copied list keeps its length and the positions of
// its empty entries.
template <class R>
boost::shared_ptr<R> copyRecord(const boost::shared_ptr<R>& record) {
    // copy() makes a record of the source's own type, which is R or derived from it.
    return record ? boost::static_pointer_cast<R>(record->copy()) : boost::shared_ptr<R>();
}

// Narrows a general record pointer to the field's class by its run-time type. The result shares
// ownership with value; nothing is copied.
template <class R>
boost::shared_ptr<R> castRecord(const boost::shared_ptr<IData>& value, const char* fieldType) {
    // Must come before the cast: below, an empty result means a wrong type, and the error call
    // dereferences value.
    if (!value) return boost::shared_ptr<R>();
    boost::shared_ptr<R> record = boost::dynamic_pointer_cast<R>(value);
    if (!record) throwWrongRecordType(*value, fieldType);
    return record;
}

// The operations of one member `T Owner::*` of a record type. Owner is the class that declares
// the member; records derived from it reach the member through the same object.
template <class Owner, class T>
class MemberField final : public FieldOps {
    // Naming kind here is what makes a record with an unsupported member type fail to compile.
    static constexpr int kKind = FieldTraits<T>::kind;

public:
    // The type name is kept as a bare pointer, so the text must live as long as this object.
    MemberField(T Owner::*member, const char* typeName) : m_member(member), m_typeName(typeName) {}

    // The accessors need if constexpr, not a plain if: for a std::string member, returning ref(r)
    // as a bool would not compile, and the branch not taken is dropped.
    bool getBool(const IData& r) const override {
        if constexpr (kKind == FT_BOOL) return ref(r); else return FieldOps::getBool(r);
    }
    // Enumeration members have kind FT_INT too, hence the cast.
    int getInt(const IData& r) const override {
        if constexpr (kKind == FT_INT) return static_cast<int>(ref(r)); else return FieldOps::getInt(r);
    }
    // Kinds must match exactly. On an int field this goes to the base version; the value is not
    // widened.
    int64_t getLong(const IData& r) const override {
        if constexpr (kKind == FT_LONG) return ref(r); else return FieldOps::getLong(r);
    }
    double getDouble(const IData& r) const override {
        if constexpr (kKind == FT_DOUBLE) return ref(r); else return FieldOps::getDouble(r);
    }
    // Returns a reference into the record itself, so it lasts no longer than the record and shows
    // later changes of the field. The list and map getters that return references do the same.
    const std::string& getString(const IData& r) const override {
        if constexpr (kKind == FT_STRING) return ref(r); else return FieldOps::getString(r);
    }
    // The caller gets the nested record itself, not a copy, so changes made through the pointer
    // show in this record.
    boost::shared_ptr<IData> getIData(const IData& r) const override {
        if constexpr (kKind == FT_IDATA) return ref(r); else return FieldOps::getIData(r);
    }
    const std::vector<bool>& getVBool(const IData& r) const override {
        if constexpr (kKind == FT_VBOOL) return ref(r); else return FieldOps::getVBool(r);
    }
    const std::vector<int>& getVInt(const IData& r) const override {
        if constexpr (kKind == FT_VINT) return ref(r); else return FieldOps::getVInt(r);
    }
    const std::vector<int64_t>& getVLong(const IData& r) const override {
        if constexpr (kKind == FT_VLONG) return ref(r); else return FieldOps::getVLong(r);
    }
    const std::vector<double>& getVDouble(const IData& r) const override {
        if constexpr (kKind == FT_VDOUBLE) return ref(r); else return FieldOps::getVDouble(r);
    }
    const std::vector<std::string>& getVString(const IData& r) const override {
        if constexpr (kKind == FT_VSTRING) return ref(r); else return FieldOps::getVString(r);
    }
    // Builds a new list, because a vector of pointers to R is not a vector of pointers to IData.
    // The records in it are still shared with the field.
    std::vector<boost::shared_ptr<IData>> getVIData(const IData& r) const override {
        if constexpr (kKind == FT_VIDATA) {
            return std::vector<boost::shared_ptr<IData>>(ref(r).begin(), ref(r).end());
        } else {
            return FieldOps::getVIData(r);
        }
    }
    const TStringMap& getStringMap(const IData& r) const override {
        if constexpr (kKind == FT_STRING_MAP) return ref(r); else return FieldOps::getStringMap(r);
    }

    void setBool(IData& r, bool v) const override {
        if constexpr (kKind == FT_BOOL) ref(r) = v; else FieldOps::setBool(r, v);
    }
    void setInt(IData& r, int v) const override {
        if constexpr (kKind == FT_INT) ref(r) = static_cast<T>(v); else FieldOps::setInt(r, v);
    }
    void setLong(IData& r, int64_t v) const override {
        if constexpr (kKind == FT_LONG) ref(r) = v; else FieldOps::setLong(r, v);
    }
    void setDouble(IData& r, double v) const override {
        if constexpr (kKind == FT_DOUBLE) ref(r) = v; else FieldOps::setDouble(r, v);
    }
    void setString(IData& r, const std::string& v) const override {
        if constexpr (kKind == FT_STRING) ref(r) = v; else FieldOps::setString(r, v);
    }
    // The field shares the given record with the caller. castRecord throws before the assignment,
    // so a record of the wrong type leaves the old one in place.
    void setIData(IData& r, const boost::shared_ptr<IData>& v) const override {
        if constexpr (kKind == FT_IDATA) {
            ref(r) = castRecord<typename FieldTraits<T>::Record>(v, m_typeName);
        } else {
            FieldOps::setIData(r, v);
        }
    }
    void setVBool(IData& r, const std::vector<bool>& v) const override {
        if constexpr (kKind == FT_VBOOL) ref(r) = v; else FieldOps::setVBool(r, v);
    }
    void setVInt(IData& r, const std::vector<int>& v) const override {
        if constexpr (kKind == FT_VINT) ref(r) = v; else FieldOps::setVInt(r, v);
    }
    void setVLong(IData& r, const std::vector<int64_t>& v) const override {
        if constexpr (kKind == FT_VLONG) ref(r) = v; else FieldOps::setVLong(r, v);
    }
    void setVDouble(IData& r, const std::vector<double>& v) const override {
        if constexpr (kKind == FT_VDOUBLE) ref(r) = v; else FieldOps::setVDouble(r, v);
    }
    void setVString(IData& r, const std::vector<std::string>& v) const override {
        if constexpr (kKind == FT_VSTRING) ref(r) = v; else FieldOps::setVString(r, v);
    }
    void setVIData(IData& r, const std::vector<boost::shared_ptr<IData>>& v) const override {
        if constexpr (kKind == FT_VIDATA) {
            T records;
            records.reserve(v.size());
            // Empty entries pass castRecord and stay in the list.
            for (const auto& value : v) {
                records.push_back(castRecord<typename FieldTraits<T>::Record>(value, m_typeName));
            }
            ref(r) = std::move(records);  // all elements checked before the field changes
        } else {
            FieldOps::setVIData(r, v);
        }
    }
    void setStringMap(IData& r, const TStringMap& v) const override {
        if constexpr (kKind == FT_STRING_MAP) ref(r) = v; else FieldOps::setStringMap(r, v);
    }

    // Gives dst nested records of its own, where plain assignment would leave both records
    // pointing at the same ones. A list is copied in full before dst changes.
    void copyDeep(IData& dst, const IData& src) const override {
        if constexpr (kKind == FT_IDATA) {
            ref(dst) = copyRecord(ref(src));
        } else if constexpr (kKind == FT_VIDATA) {
            T records;
            records.reserve(ref(src).size());
            for (const auto& record : ref(src)) records.push_back(copyRecord(record));
            ref(dst) = std::move(records);
        } else {
            ref(dst) = ref(src);
        }
    }
    // Leaves the field of src valid but with unspecified content, so it suits a source about to be
    // discarded, such as the scratch record in IData::bsonValueFromObj.
    void move(IData& dst, IData& src) const override { ref(dst) = std::move(ref(src)); }
    void appendText(const IData& r, std::string& out, bool brief) const override {
        if constexpr (kKind == FT_IDATA) {
            appendValueText(out, ref(r), brief);
        } else if constexpr (kKind == FT_VIDATA) {
            // The range test below depends on EFieldType numbering the plain list kinds from
            // FT_VBOOL to FT_VSTRING without a gap for other kinds. appendBson and readBson depend
            // on it as well.
            appendRecordListText(out, ref(r), brief);
        } else if constexpr (kKind >= FT_VBOOL && kKind <= FT_VSTRING) {
            appendListText(out, ref(r));
        } else {
            appendValueText(out, ref(r));
        }
    }

    void appendBson(const IData& r, bson::BSONObjBuilder& b, std::string_view name) const override {
        if constexpr (kKind == FT_IDATA) {
            appendRecordValue(b, name, ref(r).get());
        } else if constexpr (kKind == FT_VIDATA) {
            appendRecordList(b, name, ref(r));
        } else if constexpr (kKind >= FT_VBOOL && kKind <= FT_VSTRING) {
            appendBsonList(b, name, ref(r));
        } else {
            appendBsonValue(b, name, ref(r));
        }
    }
    // The readers assign after the whole value is read, so a throw leaves this field as it was.
    // The depth matters just for nested records, which count it against MAX_RECORD_DEPTH.
    void readBson(IData& r, const bson::BSONElement& e, int depth) const override {
        if constexpr (kKind == FT_IDATA) {
            ref(r) = readRecordValue<typename FieldTraits<T>::Record>(e, depth);
        } else if constexpr (kKind == FT_VIDATA) {
            readRecordList(e, ref(r), depth);
        } else if constexpr (kKind >= FT_VBOOL && kKind <= FT_VSTRING) {
            readBsonList(e, ref(r));
        } else {
            readBsonValue(e, ref(r));
        }
    }

private:
    // The cast has no run-time check: r must be an Owner or derived from it, which holds when the
    // field comes from the record's own descriptor.
    const T& ref(const IData& r) const { return static_cast<const Owner&>(r).*m_member; }
    T& ref(IData& r) const { return static_cast<Owner&>(r).*m_member; }

    T Owner::*m_member;
    const char* m_typeName;  // the C++ type of the field, for error texts
};

}  // namespace detail
}  // namespace kdservice
