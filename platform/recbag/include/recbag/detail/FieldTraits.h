/*
 * Turns the C++ type of a record member into its field kind at compile time. MemberField reads the
 * kind from here and selects its accessor, text and BSON branches by it, so a new member type
 * needs an entry here before a record can declare it. For pointer and list-of-pointer members the
 * entry also carries the nested record class, which the checked casts need.
 */
#pragma once
#include "recbag/FieldDes.h"
#include "recbag/FieldTypes.h"

#include "bson/BSONObj.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace kdservice {
class IData;

namespace detail {

// The field kind (EFieldType) of a member type; unsupported types have none and fail to compile
// in a record's declaration.
template <class T, class = void>
struct FieldTraits {};

template <int Kind>
struct KindIs {
    static constexpr int kind = Kind;
};

template <> struct FieldTraits<bool> : KindIs<FT_BOOL> {};
template <> struct FieldTraits<int> : KindIs<FT_INT> {};
template <> struct FieldTraits<int64_t> : KindIs<FT_LONG> {};
template <> struct FieldTraits<double> : KindIs<FT_DOUBLE> {};
template <> struct FieldTraits<std::string> : KindIs<FT_STRING> {};
template <> struct FieldTraits<std::vector<bool>> : KindIs<FT_VBOOL> {};
template <> struct FieldTraits<std::vector<int>> : KindIs<FT_VINT> {};
template <> struct FieldTraits<std::vector<int64_t>> : KindIs<FT_VLONG> {};
template <> struct FieldTraits<std::vector<double>> : KindIs<FT_VDOUBLE> {};
template <> struct FieldTraits<std::vector<std::string>> : KindIs<FT_VSTRING> {};
template <> struct FieldTraits<TStringMap> : KindIs<FT_STRING_MAP> {};
template <> struct FieldTraits<bson::BSONObj> : KindIs<FT_BSON> {};

// Enumerations are held as int32.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> : KindIs<FT_INT> {
    // Enumeration values travel as int through getInt, setInt and the document form, so an
    // enumeration based on int64_t, for example, stops compilation here.
    static_assert(std::is_same_v<std::underlying_type_t<E>, int>, "record enumerations are int-based");
};

template <class R>
struct FieldTraits<boost::shared_ptr<R>> : KindIs<FT_IDATA> {
    // R may be IData itself; any other R must be fully defined at this point, as a forward
    // declaration does not show its bases.
    static_assert(std::is_base_of_v<IData, R>, "a nested record derives from IData");
    using Record = R;
};

template <class R>
struct FieldTraits<std::vector<boost::shared_ptr<R>>> : KindIs<FT_VIDATA> {
    static_assert(std::is_base_of_v<IData, R>, "a nested record derives from IData");
    using Record = R;
};

}  // namespace detail
}  // namespace kdservice
