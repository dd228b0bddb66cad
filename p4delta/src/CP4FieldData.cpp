/*
 * Gathers one BSON field over many elements into a column and writes that column as a subobject.
 * Numbers become scaled 32-bit units and texts stay as they are; array columns flatten their items
 * into the same vectors and keep one length per element, so a reader can cut the flat run into
 * rows again. The scale is applied on append but written out only in appendColumnObject, so it
 * must be set before the first append and left alone afterwards.
 */
#include "p4delta/CP4FieldData.h"

#include "ColumnBlockWriter.h"
#include "ColumnValues.h"

namespace p4delta {
namespace {

// The element as the number a column of `type` reads (see quantise).
double numberFor(int32_t type, const bson::BSONElement& element) {
    switch (type) {
        case COLUMN_INT32:
        case COLUMN_INT32_ARRAY: return element.numberInt();
        case COLUMN_INT64:
        case COLUMN_INT64_ARRAY: return static_cast<double>(element.numberLong());
        case COLUMN_DOUBLE:
        case COLUMN_DOUBLE_ARRAY: return element.numberDouble();
        default: return 0;
    }
}

bool isNumberType(int32_t type) {
    return type == COLUMN_INT32 || type == COLUMN_INT64 || type == COLUMN_DOUBLE ||
           type == COLUMN_INT32_ARRAY || type == COLUMN_INT64_ARRAY || type == COLUMN_DOUBLE_ARRAY;
}

// Relies on the array types being numbered consecutively, from COLUMN_INT32_ARRAY up to
// COLUMN_STRING_ARRAY; a new type placed between them counts as an array.
bool isArrayType(int32_t type) { return type >= COLUMN_INT32_ARRAY && type <= COLUMN_STRING_ARRAY; }

}  // namespace

CP4FieldData::CP4FieldData(const std::string& name, int32_t type)
    : m_strName(name), m_nType(type) {}

void CP4FieldData::appendNumber(double value) {
    bool saturated = false;
    m_vecValues.push_back(unitsOf32(value, m_dScale, &saturated));
    // A saturated value is stored all the same, so the column keeps its row count; only this
    // counter shows that it was altered.
    m_nSaturated += saturated ? 1 : 0;
}

void CP4FieldData::append(const bson::BSONElement& element) {
    switch (m_nType) {
        case COLUMN_INT32:
        case COLUMN_INT64:
        case COLUMN_DOUBLE: appendNumber(numberFor(m_nType, element)); break;
        case COLUMN_STRING: m_vecStrings.push_back(element.str()); break;
        case COLUMN_INT32_ARRAY:
        case COLUMN_INT64_ARRAY:
        case COLUMN_DOUBLE_ARRAY:
        case COLUMN_STRING_ARRAY: appendArray(element); break;
        default: break;
    }
}

// An element that is neither object nor array adds length 0 and no items, which keeps one length
// per appended element. For a text array column, ["a", "b"], then a plain number, then ["c"] give
// the strings a, b, c and the lengths 2, 0, 1.
void CP4FieldData::appendArray(const bson::BSONElement& element) {
    int32_t length = 0;
    if (element.isABSONObj()) {
        for (bson::BSONObjIterator it(element.Obj()); it.more(); ++length) {
            const bson::BSONElement item = it.next();
            if (m_nType == COLUMN_STRING_ARRAY) {
                m_vecStrings.push_back(item.str());
            } else {
                appendNumber(numberFor(m_nType, item));
            }
        }
    }
    m_vecLengths.push_back(length);
}

void CP4FieldData::appendColumnObject(bson::BSONArrayBuilder& columns,
                                      ColumnBlockWriter& blocks) const {
    bson::BSONObjBuilder column(columns.subobjStart());
    column.append("M", m_strName);
    column.append("T", static_cast<int>(m_nType));
    column.append("P", m_dScale);
    if (m_nType == COLUMN_STRING || m_nType == COLUMN_STRING_ARRAY) {
        {
            // The inner braces end the array builder's life, which closes the array before the
            // parent object takes its next field.
            bson::BSONArrayBuilder texts(column.subarrayStart("S"));
            for (const std::string& text : m_vecStrings) {
                texts.append(text);
            }
        }
        // decodeContainerColumns compares this count with the strings it reads and refuses the
        // column when they differ.
        column.append("DS", static_cast<int>(m_vecStrings.size()));
    } else if (isNumberType(m_nType)) {
        blocks.int32DeltaBlock(column, "D", m_vecValues);
        column.append("DS", static_cast<int>(m_vecValues.size()));
    }
    if (isArrayType(m_nType)) {
        blocks.int32DeltaBlock(column, "I", m_vecLengths);
        column.append("IS", static_cast<int>(m_vecLengths.size()));
    }
}

int32_t columnTypeOf(const bson::BSONElement& element) {
    switch (element.type()) {
        case bson::NumberInt: return COLUMN_INT32;
        case bson::NumberLong: return COLUMN_INT64;
        case bson::NumberDouble: return COLUMN_DOUBLE;
        case bson::String: return COLUMN_STRING;
        case bson::Array: {
            // Only the first item decides the type: [1, 2.5] gives COLUMN_INT32_ARRAY, and 2.5 is
            // later read through numberInt. An empty array has no first item and gives
            // COLUMN_NONE.
            const bson::BSONElement first = element.Obj().firstElement();
            switch (first.type()) {
                case bson::NumberInt: return COLUMN_INT32_ARRAY;
                case bson::NumberLong: return COLUMN_INT64_ARRAY;
                case bson::NumberDouble: return COLUMN_DOUBLE_ARRAY;
                case bson::String: return COLUMN_STRING_ARRAY;
                default: return COLUMN_NONE;
            }
        }
        default: return COLUMN_NONE;
    }
}

// Converts with the same steps and scale as append, but stores nothing and counts no saturation.
// `type` is passed separately and may differ from the column's own.
int32_t quantise(const CP4FieldData& column, int32_t type, const bson::BSONElement& element) {
    if (!isNumberType(type)) {
        return 0;
    }
    return unitsOf32(numberFor(type, element), column.scale());
}

}  // namespace p4delta
