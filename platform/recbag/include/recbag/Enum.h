#pragma once
// Declaring an enumeration of the record model: each item is written once, in an item list,
// and both the C++ enumeration (int-based, unscoped, in namespace kdservice) and its item names
// for the type registry follow from it.
//
//   #define KD_ITEMS_EExample(I) I(EXAMPLE_ONE, 1) I(EXAMPLE_TWO, 2)
//   KD_ENUM(EExample, KD_ITEMS_EExample)          // in a header, inside namespace kdservice
//   KD_DEFINE_ENUM(EExample, KD_ITEMS_EExample)   // in one source file, inside namespace kdservice
//
// registerEnum(enumDes(EExample())) then makes the names known to TypeManager.
#include "recbag/EnumDes.h"

#define KD_ENUM(Name, ITEMS)                  \
    enum Name : int { ITEMS(KD_ENUM_ITEM_) }; \
    const ::kdservice::EnumDes& enumDes(Name);

#define KD_ENUM_ITEM_(item, value) item = value,

#define KD_DEFINE_ENUM(Name, ITEMS)                                                        \
    const ::kdservice::EnumDes& enumDes(Name) {                                            \
        static const ::kdservice::EnumDes des{"kdservice::" #Name, {ITEMS(KD_ENUM_NAME_)}}; \
        return des;                                                                        \
    }

#define KD_ENUM_NAME_(item, value) {value, #item},
