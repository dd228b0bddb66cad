#pragma once
#include <string>

namespace kdservice {

class FieldOps;

// Kinds of value a record field holds; FieldDes::m_nType carries one of them.
enum EFieldType : int {
    FT_BOOL = 1,
    FT_INT = 2,  // int32, also every enumeration held in an int
    FT_LONG = 3,
    FT_DOUBLE = 4,
    FT_STRING = 5,
    FT_IDATA = 6,  // a nested record, held by boost::shared_ptr
    FT_VBOOL = 11,
    FT_VINT = 12,
    FT_VLONG = 13,
    FT_VDOUBLE = 14,
    FT_VSTRING = 15,
    FT_VIDATA = 16,
    FT_STRING_MAP = 21,  // text -> text
    FT_BSON = 22,        // a whole BSON document
};

// Flags of a field (FieldDes::m_nFlags).
enum EFieldFlag : int {
    FF_NONE = 0,
    // A credential: read from documents and copied with the record, but never written into a
    // document and never shown in a record's text.
    FF_SECRET = 1,
};

// The descriptor of one field of a record type. Descriptors live as long as the process.
struct FieldDes {
    int m_nId = 0;
    int m_nType = 0;          // EFieldType
    std::string m_strName;    // the member's name in code
    std::string m_strDocName; // the field's key in the record's document (usually m_strName)
    int m_nFlags = FF_NONE;
    const FieldOps* m_pOps = nullptr;  // how to reach the value in a record; owned by the StructDes
};

}  // namespace kdservice
