#pragma once
// The record classes that reach scripts are bound from tables: one row per Python attribute, in
// the order the attributes are added to the class, naming the record member it reads and writes.
// The member's type is the attribute's type code: std::string (str, strict UTF-8), int (32-bit,
// a float refused), int64_t, double (float, an int converted), bool, char (a one-character str of
// code point 0 to 255) and the order tag's shared pointer (the CZuOrderTag or None).
#include "motorlib/TradeDetails.h"

#include <boost/shared_ptr.hpp>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <variant>

// The order tag is held in Python by the records' own pointer type, so that a tag read through a
// record is the record's tag.
PYBIND11_DECLARE_HOLDER_TYPE(T, boost::shared_ptr<T>, true)

namespace se {

template <class Record>
struct RecordProperty {
    using Member = std::variant<std::string Record::*, int Record::*, int64_t Record::*, double Record::*,
                                bool Record::*, char Record::*, boost::shared_ptr<CZuOrderTag> Record::*>;
    const char* name;
    Member member;
};

// Adds a read-write property per row, in row order.
template <class Record, class... Options, size_t N>
void bindRecordProperties(pybind11::class_<Record, Options...>& cls, const RecordProperty<Record> (&table)[N]) {
    for (const RecordProperty<Record>& row : table)
        std::visit([&](auto member) { cls.def_readwrite(row.name, member); }, row.member);
}

// A class of records that scripts receive only from the engine: no constructor, no attributes of
// their own, no pickling, the given properties.
template <class Record, size_t N>
void registerRecordClass(pybind11::module_& m, const char* name, const RecordProperty<Record> (&table)[N]) {
    pybind11::class_<Record> cls(m, name);
    bindRecordProperties(cls, table);
}

}  // namespace se
