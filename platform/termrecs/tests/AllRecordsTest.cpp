// Every record library together: their type ids do not collide, and every registered record
// type survives its document form and its copy.
#include "termrecs/AbroadFutureReplies.h"
#include "termrecs/Registration.h"

#include "corerecs/Registration.h"
#include "dealrecs/Registration.h"
#include "orderrecs/Registration.h"

#include "recbag/TypeManager.h"

#include <gtest/gtest.h>

namespace kdservice {
namespace {

TEST(AllRecords, RegisterTogetherInEitherProgramsOrder) {
    // The gateway's order, then the relay's (each call is harmless again).
    EXPECT_TRUE(regist_StructsBase());
    EXPECT_TRUE(regist_DealRecs());
    EXPECT_TRUE(regist_StructsCommon());
    EXPECT_TRUE(regist_FtCommon());
    EXPECT_TRUE(regist_StructsStkInfo());
    // A record of each library, by the name its type id gives.
    const struct {
        int typeId;
        const char* name;
    } cases[] = {{20001, "CAccountInfo"}, {539, "COrderInfo"}, {20203, "COrderParamV2"},
                 {AbroadFutureQueryPositionResp::TYPE_ID, "AbroadFutureQueryPositionResp"}};
    for (const auto& c : cases) {
        const StructDes* des = TypeManager::instance()->getStructDes(c.typeId);
        ASSERT_TRUE(des) << c.name;
        EXPECT_EQ(des->m_strName, c.name);
    }
}

TEST(AllRecords, EveryRegisteredTypeSurvivesItsDocumentAndItsCopy) {
    regist_StructsStkInfo();
    regist_DealRecs();
    regist_FtCommon();
    for (int typeId : TypeManager::instance()->getTypeIds()) {
        boost::shared_ptr<IData> record = TypeManager::instance()->createData(typeId);
        ASSERT_TRUE(record) << typeId;
        const StructDes& des = record->getStructDes();
        EXPECT_EQ(des.m_nId, typeId);
        EXPECT_EQ(TypeManager::instance()->getStructDes(typeId), &des);

        boost::shared_ptr<IData> read = TypeManager::instance()->createData(typeId);
        read->bsonValueFromObj(record->toBson());
        EXPECT_EQ(read->toString(), record->toString()) << des.m_strName;
        EXPECT_EQ(record->copy()->toString(), record->toString()) << des.m_strName;
        EXPECT_FALSE(record->toLog().empty());
    }
}

}  // namespace
}  // namespace kdservice
