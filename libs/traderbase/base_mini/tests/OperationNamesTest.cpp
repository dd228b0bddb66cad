/*
 * Checks three lookups against expected values written down here: operation number to display
 * text, operation number to bond trade category, and record to owning institution. The two text
 * tests share one table. The first compares the function with it row by row, and the second uses
 * its keys to prove that its sample numbers lie outside it, then compares with the type registry.
 * The record tests set an owner on a concrete type and read it back through a plain IData pointer,
 * then try inputs that must yield INVALID_INSTITUTION.
 */
#include "tbfunc/BondTradeType.h"
#include "tbfunc/OperationNames.h"
#include "tbfunc/RecordInstitution.h"

#include "corerecs/AccountInfo.h"
#include "corerecs/InstitutionRecords.h"
#include "corerecs/Registration.h"

#include "recbag/Record.h"
#include "recbag/TypeManager.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <set>
#include <utility>
#include <vector>

namespace kdservice {

// A record that claims the product type id without being a product.
#define KD_FIELDS_CFakeProduct(F, FX) F(1, int, m_nInstitutionId, 77)

// Carries both the id 564 and an m_nInstitutionId field, so a lookup that relied on the id or the
// field name alone would find an owner here. The last test expects INVALID_INSTITUTION instead.
class CFakeProduct : public IData {
    KD_RECORD(CFakeProduct, IData, 564, 564, KD_FIELDS_CFakeProduct)
};

KD_DEFINE_RECORD(CFakeProduct, KD_FIELDS_CFakeProduct)

namespace {

// Every operation with a display name of its own, as the terminal shows it.
const std::vector<std::pair<int, std::string>> kOperationNames = {
    {0, "开多"}, {1, "平昨多"}, {2, "平今多"}, {3, "开空"}, {4, "平昨空"}, {5, "平今空"}, {6, "平多(平今优先)"}, {7, "平多(平昨优先)"},
    {8, "平空(平今优先)"}, {9, "平空(平昨优先)"}, {10, "开空(平今多优先)"}, {11, "开空(平昨多优先)"}, {12, "开多(平今空优先)"},
    {13, "开多(平昨空优先)"}, {14, "平多"}, {15, "平空"}, {16, "开仓"}, {17, "平仓"}, {18, "买入"}, {19, "卖出"}, {20, "融资买入"},
    {21, "融券卖出"}, {22, "买券还券"}, {23, "直接还券"}, {24, "卖券还款"}, {25, "直接还款"}, {26, "基金申购"}, {27, "基金赎回"},
    {30, "质押入库"}, {31, "质押出库"}, {32, "买入开仓"}, {33, "卖出平仓"}, {34, "卖出开仓"}, {35, "买入平仓"}, {36, "备兑开仓"},
    {37, "备兑平仓"}, {38, "认购行权"}, {39, "认沽行权"}, {40, "证券锁定"}, {41, "证券解锁"}, {42, "定价买入"}, {43, "定价卖出"},
    {44, "确认买入"}, {45, "确认卖出"}, {46, "互报确认买入"}, {47, "互报确认卖出"}, {48, "做市限价买入"}, {49, "做市限价卖出"},
    {50, "期货期权行权"}, {51, "转股"}, {52, "回售"}, {53, "配股配债"}, {55, "担保品划入"}, {56, "担保品划出"}, {57, "意向申报买入"},
    {58, "意向申报卖出"}, {59, "定价申报买入"}, {60, "定价申报卖出"}, {61, "成交申报买入"}, {62, "成交申报卖出"}, {63, "盘后定价买入"},
    {64, "盘后定价卖出"}, {65, "黄金交割收货"}, {66, "黄金交割交货"}, {67, "黄金中立仓收货"}, {68, "黄金中立仓交货"}, {1001, "转账入金"},
    {1002, "转账出金"}, {1004, "ETF申购"}, {1005, "ETF赎回"}, {1006, "外盘买入"}, {1007, "外盘卖出"}, {1008, "外盘可平买仓"},
    {1009, "外盘可平卖仓"}, {1010, "融券卖出"}, {1011, "买券还券"}, {1012, "直接还券"}, {1013, "两网及退市限价买入"},
    {1014, "两网及退市限价卖出"}, {1015, "现券买入"}, {1016, "现券卖出"}, {1017, "融资回购"}, {1018, "融券回购"}, {1021, "融券息费"},
    {1022, "融资买入"}, {1023, "卖券还款"}, {1024, "直接还款"}, {1025, "货币基金申购"}, {1026, "货币基金赎回"}, {1027, "集合竞价买入"},
    {1028, "集合竞价卖出"}, {1029, "盘后协议买入"}, {1030, "盘后协议卖出"}, {1032, "报价买入"}, {1033, "报价终止续做"},
    {1034, "报价提前购回"}, {1035, "报价购回预约"}, {1036, "报价取消预约"}, {1043, "盘后定价买入"}, {1044, "盘后定价卖出"},
    {1045, "协议正回购"}, {1046, "协议逆回购"}, {1047, "到期确认正回购"}, {1048, "提前购回正回购"}, {1049, "提前购回逆回购"},
    {1050, "到期续做正回购"}, {1051, "到期续做逆回购"}, {1052, "现券买入"}, {1053, "现券卖出"}, {1063, "意向申报正回购"},
    {1064, "意向申报逆回购"}, {1065, "协议回购成交申报确认"}, {1066, "协议回购成交申报拒绝"}, {1067, "协议回购到期续做申报确认"},
    {1068, "协议回购到期续做申报拒绝"}, {1069, "协议回购换券申报"}, {1070, "协议回购换券申报确认"}, {1071, "协议回购换券申报拒绝"},
    {1072, "协议回购正回购提前终止申报确认"}, {1073, "协议回购正回购提前终止申报拒绝"}, {1075, "协议回购解除质押申报确认"}, {1076, "协议回购解除质押申报拒绝"},
    {1077, "到期确认逆回购"}, {1087, "理财产品申购"}, {1088, "理财产品赎回"}, {1089, "组合行权"}, {1090, "构建"}, {1091, "解除"},
    {1092, "协议回购逆回购提前终止申报确认"}, {1093, "协议回购逆回购提前终止申报拒绝"}, {1098, "理财产品认购"}, {1105, "转融通非约定出借申报"},
    {1106, "转融通约定出借申报"}, {1107, "转融通出借展期"}, {1108, "转融通出借提前了结"}, {1109, "跨市场ETF场内申购"}, {1110, "跨市场ETF场内赎回"},
    {1111, "跨市场ETF场外申购"}, {1112, "跨市场ETF场外赎回"}, {1161, "即时还券"}, {1162, "即时还券"}, {1175, "特定股份买入申请"},
    {1178, "特定股份买入"},
};

TEST(OperationNames, EveryNamedOperationGivesItsText) {
    // The fixed count makes a dropped or added row fail before any text is compared. A change to
    // the table must change this number too.
    ASSERT_EQ(143u, kOperationNames.size());
    for (const auto& [operation, name] : kOperationNames)
        EXPECT_EQ(name, operationValueToString(operation)) << "operation " << operation;
}

// Numbers missing from the table must give the same text as a direct TypeManager query for
// kdservice::EOperationType.
TEST(OperationNames, OtherValuesComeFromTheTypeRegistry) {
    // Runs before the first lookup, because the expected values below are read from the type
    // registry.
    regist_StructsBase();
    std::set<int> named;
    for (const auto& entry : kOperationNames) named.insert(entry.first);
    // The samples are the gaps inside the table (28, 29, 54, 1003, 1019, 1020, 1031), the number
    // just above its last key 1178, and two negative values.
    for (int operation : {-1, 28, 29, 54, 1003, 1019, 1020, 1031, 1179, -500}) {
        // Stops the test if a sample later gains a row in the table, since it would then no longer
        // exercise the registry path.
        ASSERT_EQ(0u, named.count(operation));
        EXPECT_EQ(TypeManager::instance()->getEnumItemName("kdservice::EOperationType", operation, 1),
                  operationValueToString(operation))
            << "operation " << operation;
    }
    // The loop compares two calls with each other and would also pass if both returned nothing, so
    // these literals pin one real name and one empty result.
    EXPECT_EQ("OPT_INVALID", operationValueToString(-1));
    EXPECT_EQ("", operationValueToString(28));  // the registry has no item for it
}

TEST(BondTradeType, CategoriesAtTheirBounds) {
    // Pairs of operation and expected category, chosen at the ends of each range and just outside.
    // For example 1125 gives 0, 1126 and 1131 give 3, 1132 and 1137 give 2, and 1154 is back to 0.
    // Category 2 also covers 1052 and 1053, and 23 is a hole between 22 and 24, which both give 1.
    const std::vector<std::pair<int, int>> cases = {
        {-2, 0}, {-1, 1}, {17, 0}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 0}, {24, 1}, {25, 0},
        {1009, 0}, {1010, 1}, {1011, 1}, {1012, 0}, {1021, 0}, {1022, 1}, {1023, 1}, {1024, 0},
        {1051, 0}, {1052, 2}, {1053, 2}, {1054, 0}, {1125, 0}, {1126, 3}, {1131, 3}, {1132, 2}, {1137, 2},
        {1138, 4}, {1147, 4}, {1148, 5}, {1153, 5}, {1154, 0},
    };
    for (const auto& [operation, category] : cases)
        EXPECT_EQ(category, getBondTradeType(static_cast<EOperationType>(operation))) << "operation " << operation;
}

TEST(RecordInstitution, ReadsTheOwnerOfEveryInstitutionRecord) {
    // Sets the owner while the concrete type is still known, then converts to IData. The owner is
    // 1000 plus the type id, so a product with id 564 must report 1564, and a result taken from a
    // record of another type would not match.
    const auto withOwner = [](auto record) {
        record->m_nInstitutionId = 1000 + record->getStructDes().m_nId;
        return boost::shared_ptr<IData>(record);
    };
    const std::vector<boost::shared_ptr<IData>> records = {
        withOwner(boost::make_shared<CProduct>()),         withOwner(boost::make_shared<CCategoryInfo>()),
        withOwner(boost::make_shared<CAccountGroup>()),    withOwner(boost::make_shared<CProductGroup>()),
        withOwner(boost::make_shared<CVexaAccountInfo>()), withOwner(boost::make_shared<CVexaInstrumentFeeBasicInfo>()),
        withOwner(boost::make_shared<CVexaRcApprovalInfo>()), withOwner(boost::make_shared<CVexaManagerInfo>()),
        withOwner(boost::make_shared<CVexaRcTemplate>()),  withOwner(boost::make_shared<CVexaAuthTemplate>()),
    };
    // From here on the records are seen through IData alone, so the lookup has to find the
    // concrete type by itself.
    for (const auto& record : records)
        EXPECT_EQ(1000 + record->getStructDes().m_nId, getInstitutionIdFromIData(record))
            << record->getStructDes().m_strName;
}

TEST(RecordInstitution, RecordsWithoutOwnerGiveInvalidInstitution) {
    EXPECT_EQ(INVALID_INSTITUTION, getInstitutionIdFromIData(nullptr));
    EXPECT_EQ(INVALID_INSTITUTION, getInstitutionIdFromIData(boost::make_shared<CAccountInfo>()));
    // The id matches a product but the object is not one, so the expected result requires a check
    // of more than the id.
    EXPECT_EQ(INVALID_INSTITUTION, getInstitutionIdFromIData(boost::make_shared<CFakeProduct>()));
}

}  // namespace
}  // namespace kdservice
