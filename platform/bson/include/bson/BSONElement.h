#pragma once
#include "bson/BSONTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace bson {

class BSONObj;

// One element of a document: a type byte, a field name and a value. An element shares the
// buffer of the document it came from, so it stays valid after that BSONObj is gone (unless the
// document was borrowed, see BSONObj::borrow). Reads never go past the element: its document
// was checked when it was made.
//
// Lenient reads (numberInt, numberLong, numberDouble, str) convert or fall back to 0 / "";
// strict reads (String, Int, Long, Double, Bool, Obj, Array, binData, codeWScopeObject) raise
// bson::assertion when the element has another type: 13111 "wrong type for field (<name>)
// <type> != <expected>", or "field not found, expected type <expected>" for the end-of-object
// element; Obj raises 10065 "invalid parameter: expected an object (<name>)".
class BSONElement {
public:
    // The end-of-object element.
    BSONElement() noexcept;

    BSONType type() const { return static_cast<BSONType>(static_cast<signed char>(*m_data)); }
    bool eoo() const { return type() == EOO; }
    const char* fieldName() const { return m_data.get() + 1; }
    int fieldNameSize() const { return m_fieldNameSize; }  // including the closing NUL
    int size() const { return m_totalSize; }                 // type byte, name and value
    const char* rawdata() const { return m_data.get(); }
    const char* value() const { return m_data.get() + 1 + m_fieldNameSize; }
    // 0 for the end-of-object element, whose empty name is counted but which has no value.
    int valuesize() const { return eoo() ? 0 : m_totalSize - 1 - m_fieldNameSize; }

    bool isNumber() const;    // double, int32 or int64
    bool isABSONObj() const;  // embedded document or array
    bool isNull() const { return type() == jstNULL; }

    // Lenient number reads. A double is truncated toward zero and saturates at the bounds of the
    // result (NaN reads as 0); an int64 read as int keeps its low 32 bits; other types read as 0.
    int numberInt() const;
    long long numberLong() const;
    double numberDouble() const;

    // The text of a string element, the empty text for every other type.
    std::string str() const;
    // The bytes of a string, code or symbol value and their size including the closing NUL.
    const char* valuestr() const { return value() + 4; }
    int valuestrsize() const;

    // Strict reads.
    std::string String() const;
    int Int() const;
    long long Long() const;
    double Double() const;
    bool Bool() const;
    BSONObj Obj() const;             // an embedded document or array, sharing this buffer
    BSONObj embeddedObject() const;  // the same as Obj
    BSONObj codeWScopeObject() const;  // the scope of code with scope, sharing this buffer
    std::vector<BSONElement> Array() const;
    const char* binData(int& len) const;  // the bytes of a BinData element and their count
    BinDataType binDataType() const;

    // Raises 13111 unless the element has type t; returns the element.
    const BSONElement& chk(BSONType t) const;

    // The same value: numbers compare by value across double, int32 and int64 (NaN equals NaN),
    // documents, arrays and the scopes of code with scope element by element (the code by its
    // bytes), all other types by type and bytes. Names are not compared.
    bool valuesEqual(const BSONElement& other) const;

    // `"name":value` in the JSON form of BSONObj::jsonString, or only the value; the empty text
    // for the end-of-object element.
    std::string toString(bool includeFieldName = true) const;

private:
    friend class BSONObj;
    friend class BSONObjIterator;

    // An element of a checked document; data points at its type byte, inside the shared buffer.
    explicit BSONElement(std::shared_ptr<const char> data) noexcept;

    std::shared_ptr<const char> m_data;
    int m_fieldNameSize;
    int m_totalSize;
};

}  // namespace bson
