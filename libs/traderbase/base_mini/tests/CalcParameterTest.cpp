/*
 * Pins down the default values of CalcParameter and what copying and moving do to it. A filled
 * parameter is copied or moved, and then both sides are inspected. The fields fall into two
 * groups: pointers, texts and the map are emptied in a moved-from object, while the plain values
 * are merely copied.
 */
#include "tbfunc/CalcParameter.h"

#include "corerecs/AccountInfo.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cfloat>
#include <limits>
#include <utility>

namespace kdservice {
namespace {

// A parameter with every resource field and a few scalars set away from their defaults.
CalcParameter filledParameter() {
    CalcParameter param;
    param.m_pAccount = boost::make_shared<CAccountInfo>();
    param.m_strMarket = "SH";
    param.m_strCode = "600000";
    param.m_eOperationType = OPT_BUY;
    param.m_dPrice = 10.5;
    param.m_nVolume = 300;
    param.m_strReserved1 = "a long enough text to live outside the small-string buffer";
    param.m_strReserved2 = "r2";
    param.m_strReserved3 = "r3";
    param.m_strReserved4 = "r4";
    param.m_mapReserved[7] = boost::make_shared<CAccountInfo>();
    param.m_bAddFinancingVolume = true;
    return param;
}

// Serves both for a default-constructed parameter and for a moved-from one, which must look alike
// in these fields. A new pointer, text or container member belongs in this list and in
// filledParameter, or the move tests will not notice it.
void expectEmptyResources(const CalcParameter& param) {
    EXPECT_FALSE(param.m_pAccount);
    EXPECT_TRUE(param.m_strMarket.empty());
    EXPECT_TRUE(param.m_strCode.empty());
    EXPECT_TRUE(param.m_strReserved1.empty());
    EXPECT_TRUE(param.m_strReserved2.empty());
    EXPECT_TRUE(param.m_strReserved3.empty());
    EXPECT_TRUE(param.m_strReserved4.empty());
    EXPECT_TRUE(param.m_mapReserved.empty());
}

TEST(CalcParameter, DefaultsMeanNoPriceAndNoVolume) {
    const CalcParameter param;
    // The markers for "not set" are the largest values of the types, so code that tests for 0
    // would take an unset price or volume for a real one.
    EXPECT_EQ(DBL_MAX, param.m_dPrice);
    EXPECT_EQ(9223372036854775807LL, param.m_nVolume);
    EXPECT_EQ(-1, param.m_ePriceType);
    EXPECT_EQ(49, param.m_nCharFlag1);
    EXPECT_EQ(48, param.m_nCharFlag2);
    EXPECT_EQ(48, param.m_nCharFlag3);
    EXPECT_FALSE(param.m_bReserved1);
    EXPECT_FALSE(param.m_bReserved2);
    EXPECT_FALSE(param.m_bAddFinancingVolume);
    EXPECT_FALSE(param.m_bReserved4);
    EXPECT_EQ(0, param.m_nReserved1);
    EXPECT_EQ(0, param.m_nReserved2);
    EXPECT_EQ(0, param.m_nReserved3);
    expectEmptyResources(param);
}

TEST(CalcParameter, CopySharesTheAccountAndCopiesTheRest) {
    const CalcParameter source = filledParameter();
    CalcParameter copy;
    copy = source;
    EXPECT_EQ(source.m_pAccount.get(), copy.m_pAccount.get());
    EXPECT_EQ(source.m_strReserved1, copy.m_strReserved1);
    // Shared pointers compare by address, so the maps are equal only if both refer to the same
    // record under key 7.
    EXPECT_EQ(source.m_mapReserved, copy.m_mapReserved);
    EXPECT_EQ(OPT_BUY, copy.m_eOperationType);
    EXPECT_EQ(300, copy.m_nVolume);
    EXPECT_EQ("600000", source.m_strCode);  // the source keeps its values
}

TEST(CalcParameter, MoveConstructionEmptiesTheSource) {
    CalcParameter source = filledParameter();
    // The address is saved before the move, because source.m_pAccount is null afterwards.
    const IData* account = source.m_pAccount.get();
    const CalcParameter moved(std::move(source));
    EXPECT_EQ(account, moved.m_pAccount.get());
    EXPECT_EQ("600000", moved.m_strCode);
    EXPECT_EQ("r4", moved.m_strReserved4);
    EXPECT_EQ(1u, moved.m_mapReserved.size());
    EXPECT_TRUE(moved.m_bAddFinancingVolume);
    // The standard leaves a moved-from string valid but unspecified. This check demands more,
    // namely that the fields are really empty.
    expectEmptyResources(source);
    EXPECT_EQ(300, source.m_nVolume);  // scalars are copied
}

TEST(CalcParameter, MoveAssignmentEmptiesTheSourceAndSelfMoveKeepsValues) {
    CalcParameter source = filledParameter();
    CalcParameter target;
    target = std::move(source);
    EXPECT_EQ("SH", target.m_strMarket);
    EXPECT_EQ(10.5, target.m_dPrice);
    expectEmptyResources(source);

    CalcParameter& alias = target;
    // Source and target are one object here, so an assignment that cleared its source after taking
    // the values would wipe them.
    target = std::move(alias);
    EXPECT_EQ("SH", target.m_strMarket);
    EXPECT_TRUE(target.m_pAccount);
}

}  // namespace
}  // namespace kdservice
