/*
 * Checks the registry that finds record descriptors by type id and enumeration names by value. It
 * is one instance for the whole process and keeps its entries between tests, so each test
 * registers what it needs and none may expect an empty registry.
 */
#include "SampleRecords.h"

#include "recbag/RecordError.h"
#include "recbag/TypeManager.h"

#include "utils/KDError.h"

#include <gtest/gtest.h>

namespace kdservice {
namespace {

TEST(TypeManager, FindsAndCreatesRegisteredTypesAndRegisteringAgainIsHarmless) {
    TypeManager* types = TypeManager::instance();
    EXPECT_EQ(types, TypeManager::instance());
    types->registerStruct(CSampleLeaf::structDes());
    types->registerStruct(CSampleDerived::structDes());
    types->registerStruct(CSampleDerived::structDes());

    // Compares addresses: the registry hands out the registered descriptor itself, so a descriptor
    // has to outlive its registration.
    EXPECT_EQ(types->getStructDes(CSampleDerived::TYPE_ID), &CSampleDerived::structDes());
    auto record = types->createData(CSampleDerived::TYPE_ID);
    ASSERT_TRUE(record);
    // Field 10 is m_dExtra with the default 0.5, which a plain leaf does not have, so the created
    // record is really the derived type.
    EXPECT_EQ(record->getDouble(10), 0.5);
    EXPECT_EQ(types->getStructDes(12345678), nullptr);
    EXPECT_FALSE(types->createData(12345678));

    const std::vector<int> ids = types->getTypeIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), CSampleLeaf::TYPE_ID), ids.end());
}

TEST(TypeManager, RefusesASecondTypeUnderATakenId) {
    TypeManager::instance()->registerStruct(CSampleLeaf::structDes());
    // A descriptor of its own that claims the leaf's id.
    const StructDes impostor(CSampleLeaf::TYPE_ID, CSampleLeaf::TYPE_ID, "CImpostor", {}, nullptr, {});
    try {
        TypeManager::instance()->registerStruct(impostor);
        FAIL() << "second type under one id was accepted";
    } catch (const utils::KDError& e) {
        EXPECT_EQ(e.errorID(), RECORD_REGISTRY_ERROR);
        EXPECT_EQ(e.errorMsg(), "record type id 90001 of CImpostor is already taken by CSampleLeaf");
    }
    // The refused call must leave the first entry in place; the impostor is also a local object
    // that is gone when the test ends.
    EXPECT_EQ(TypeManager::instance()->getStructDes(CSampleLeaf::TYPE_ID), &CSampleLeaf::structDes());
}

TEST(TypeManager, NamesEnumerationValuesByTheirFirstItem) {
    TypeManager* types = TypeManager::instance();
    types->registerEnum(enumDes(ESampleKind()));
    types->registerEnum(enumDes(ESampleKind()));
    EXPECT_EQ(types->getEnumItemName("kdservice::ESampleKind", 1, 1), "SAMPLE_ONE");
    EXPECT_EQ(types->getEnumItemName("kdservice::ESampleKind", 2), "SAMPLE_TWO");
    // A value without an item and an unknown enumeration both answer with an empty text, not with
    // an error.
    EXPECT_EQ(types->getEnumItemName("kdservice::ESampleKind", 3), "");
    EXPECT_EQ(types->getEnumItemName("kdservice::ENoSuchEnum", 1), "");
}

}  // namespace
}  // namespace kdservice
