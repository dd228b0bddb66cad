#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bson/bson.hpp"

namespace p4delta {

class ColumnBlockWriter;

// Column types of the column container, by the BSON type of a field in the first record.
enum EColumnType : int32_t {
    COLUMN_NONE = 0,          // anything else: the column keeps nothing
    COLUMN_INT32 = 1,
    COLUMN_INT64 = 2,         // quantised into int32
    COLUMN_DOUBLE = 3,        // quantised into int32
    COLUMN_STRING = 4,
    COLUMN_INT32_ARRAY = 5,   // all elements, plus one length per record
    COLUMN_INT64_ARRAY = 6,
    COLUMN_DOUBLE_ARRAY = 7,
    COLUMN_STRING_ARRAY = 8,
};

// One column of the column container: the values one field contributes over the records of a
// series, numbers quantised by the column's scale into int32, texts kept as they are, array
// fields flattened with one length per record.
class CP4FieldData {
public:
    // An empty column; its scale is unset (0) until setScale.
    CP4FieldData(const std::string& name, int32_t type);

    const std::string& name() const { return m_strName; }
    int32_t type() const { return m_nType; }
    double scale() const { return m_dScale; }
    void setScale(double scale) { m_dScale = scale; }

    // Adds one record's element by the column's type (see EColumnType); an element of another
    // type adds 0, an empty text or an empty array, so a record never breaks the column.
    void append(const bson::BSONElement& element);
    // Room for `count` numbers.
    void reserve(size_t count) { m_vecValues.reserve(count); }
    // Adds value / scale, rounded half away from zero and saturated to int32.
    void appendNumber(double value);
    // Adds a value that is already in the column's units.
    void appendValue(int32_t value) { m_vecValues.push_back(value); }

    const std::vector<int32_t>& values() const { return m_vecValues; }
    const std::vector<std::string>& strings() const { return m_vecStrings; }
    const std::vector<int32_t>& lengths() const { return m_vecLengths; }
    // How many appended numbers lay outside the int32 range (or were not numbers) and were
    // saturated.
    int64_t saturatedCount() const { return m_nSaturated; }

    // Appends the column object to the "D" array of the container: "M", "T", "P", then "S" and
    // "DS" for texts or "D" (an int32 delta block) and "DS" for numbers, then "I" and "IS" (the
    // lengths, an int32 delta block) for array types. A type 0 column writes "M", "T", "P" only.
    void appendColumnObject(bson::BSONArrayBuilder& columns, ColumnBlockWriter& blocks) const;

private:
    void appendArray(const bson::BSONElement& element);

    std::string m_strName;
    int32_t m_nType;
    double m_dScale = 0;
    std::vector<int32_t> m_vecValues;
    std::vector<std::string> m_vecStrings;
    std::vector<int32_t> m_vecLengths;
    int64_t m_nSaturated = 0;
};

// The column type of a first record's field.
int32_t columnTypeOf(const bson::BSONElement& element);

// One number of a column: the element read as int32 (types 1 and 5: a double truncates, an int64
// keeps its low 32 bits), int64 (types 2 and 6) or double (types 3 and 7), any other element as 0;
// divided by the column's scale, rounded half away from zero and saturated to the int32 range.
// Any other column type gives 0.
int32_t quantise(const CP4FieldData& column, int32_t type, const bson::BSONElement& element);

}  // namespace p4delta
