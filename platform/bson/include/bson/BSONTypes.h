#pragma once

namespace bson {

// Element type bytes of the BSON format.
enum BSONType {
    MinKey = -1,
    EOO = 0,  // end of object: the element a look-up gives on a miss
    NumberDouble = 1,
    String = 2,
    Object = 3,
    Array = 4,
    BinData = 5,
    Undefined = 6,
    jstOID = 7,
    Bool = 8,
    Date = 9,
    jstNULL = 10,
    RegEx = 11,
    DBRef = 12,
    Code = 13,
    Symbol = 14,
    CodeWScope = 15,
    NumberInt = 16,
    Timestamp = 17,
    NumberLong = 18,
    NumberDecimal = 19,
    MaxKey = 127,
};

// Subtype byte of a BinData element.
enum BinDataType {
    BinDataGeneral = 0,
    Function = 1,
    ByteArrayDeprecated = 2,
    bdtUUID = 3,
    newUUID = 4,
    MD5Type = 5,
    bdtCustom = 128,
};

// The largest document this layer reads or builds, in bytes (128 MiB plus 128 KiB).
constexpr int kMaxObjectSize = 134348800;

// How deep documents and arrays may nest inside a document read from bytes or JSON. The checks
// walk without recursion, so a deeper input is refused instead of exhausting the stack.
constexpr int kMaxNestingDepth = 100;

}  // namespace bson
