/*
 * Checks the core records from the outside: registration, default values, keys, and the way
 * through documents and copies. The fixture registers the types before each test, since several
 * tests create records by type id or read documents holding nested records. Most checks compare
 * with literal ids, names and keys, so a change to a published number or a key layout shows up
 * here even if the code agrees with itself.
 */
#include "corerecs/AccountInfo.h"
#include "corerecs/ExchangeStatus.h"
#include "corerecs/InstitutionRecords.h"
#include "corerecs/InstrumentDetail.h"
#include "corerecs/OrderResp.h"
#include "corerecs/OrderTags.h"
#include "corerecs/PriceData.h"
#include "corerecs/QueryDataReq.h"
#include "corerecs/Registration.h"
#include "corerecs/TradePushes.h"
#include "corerecs/UserInfo.h"

#include "recbag/RecordKey.h"
#include "recbag/TypeManager.h"

#include "bson/bson.hpp"

#include "utils/Hash.h"
#include "utils/StringHelper.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cfloat>
#include <climits>

namespace kdservice {
namespace {

// Gives the tests a registered type manager and a sample account.
class CoreRecords : public ::testing::Test {
protected:
    // This runs before every test in the same process, so registering the same descriptions again
    // has to be harmless.
    void SetUp() override { regist_StructsCommon(); }

    // Each call returns a fresh record, which a test may change freely. The account type is left
    // at its default, which appears as the 0 in the expected key.
    static boost::shared_ptr<CAccountInfo> account() {
        auto record = boost::make_shared<CAccountInfo>();
        record->m_nBrokerType = 2;
        record->m_nPlatformID = 11;
        record->m_strBrokerID = "B1";
        record->m_strAccountId = "A1";
        return record;
    }
};

TEST_F(CoreRecords, RegistrationMakesEveryRecordFindableByItsTypeId) {
    // Ids written as numbers pin the published value, so renumbering such a record fails here.
    // Entries using TYPE_ID follow the constant and check only that the id leads to the right
    // class.
    const struct {
        int typeId;
        const char* name;
    } cases[] = {
        {CAccountInfo::TYPE_ID, "CAccountInfo"}, {CAccountInfoV2::TYPE_ID, "CAccountInfoV2"},
        {CQueryDataReq::TYPE_ID, "CQueryDataReq"}, {CPriceData::TYPE_ID, "CPriceData"},
        {CInstrumentDetail::TYPE_ID, "CInstrumentDetail"}, {570, "CExchangeStatus"},
        {CUserInfo::TYPE_ID, "CUserInfo"}, {564, "CProduct"}, {614, "CCategoryInfo"}, {625, "CAccountGroup"},
        {651, "CProductGroup"}, {12203, "CVexaAccountInfo"}, {12236, "CVexaInstrumentFeeBasicInfo"},
        {12244, "CVexaRcApprovalInfo"}, {12247, "CVexaManagerInfo"}, {12253, "CVexaRcTemplate"},
        {12321, "CVexaAuthTemplate"}, {COrderTag::TYPE_ID, "COrderTag"}, {CZuOrderTag::TYPE_ID, "CZuOrderTag"},
        {CTaskTag::TYPE_ID, "CTaskTag"}, {16202, "COrderDetailV2"}, {CFtOrderDetail::TYPE_ID, "CFtOrderDetail"},
        {16203, "CDealDetailV2"}, {556, "COrderError"}, {557, "CCancelError"}, {OrderResp::TYPE_ID, "OrderResp"},
        {StockOrderResp::TYPE_ID, "StockOrderResp"}, {StockSMTOrderResp::TYPE_ID, "StockSMTOrderResp"},
        {HGTOrderReq::TYPE_ID, "HGTOrderReq"}, {SgtOrderReq::TYPE_ID, "SgtOrderReq"},
        {StockOptionOrderResp::TYPE_ID, "StockOptionOrderResp"},
        {StockSMTCashRepayResp::TYPE_ID, "StockSMTCashRepayResp"},
    };
    for (const auto& c : cases) {
        boost::shared_ptr<IData> record = TypeManager::instance()->createData(c.typeId);
        // An assertion that stops the test is needed, because the next lines dereference the
        // record; the name tells which entry failed.
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->getStructDes().m_strName, c.name);
        // Name and id are both compared, so two records registered under one id are noticed: one
        // of them would come back with the other's name.
        EXPECT_EQ(record->getStructDes().m_nId, c.typeId);
    }
    // A futures order state is published among the order states.
    EXPECT_EQ(CFtOrderDetail().getBaseId(), 16202);
    // A cancel rejection is its own base: the type id and the id it is published under are both
    // 557.
    EXPECT_EQ(CCancelError().getBaseId(), 557);
}

// The registry is asked by the qualified name, including the namespace, and by the item's number.
// A number without an item gives an empty text, not an error.
TEST_F(CoreRecords, EnumerationItemsAreNamedThroughTheRegistry) {
    const TypeManager* types = TypeManager::instance();
    EXPECT_EQ(types->getEnumItemName("kdservice::EOperationType", 18, 1), "OPT_BUY");
    EXPECT_EQ(types->getEnumItemName("kdservice::EOperationType", 1022, 1), "OPT_FIN_BUY_EX");
    EXPECT_EQ(types->getEnumItemName("kdservice::EOperationType", -1, 1), "OPT_INVALID");
    EXPECT_EQ(types->getEnumItemName("kdservice::EOperationType", 28, 1), "");  // an operation without a name
    EXPECT_EQ(types->getEnumItemName("kdservice::ECoveredFlag", 49), "COVERED_FLAG_YES");
    EXPECT_EQ(types->getEnumItemName("kdservice::EEntrustStatus", 57), "ENTRUST_STATUS_JUNK");
}

// Unset numbers start at the largest value of their type rather than 0, so that a real 0 can be
// told from a value that never arrived.
TEST_F(CoreRecords, NewRecordsCarryTheUnsetMarkers) {
    COrderTag tag;
    EXPECT_EQ(tag.m_nRefNumber, 2147483647);
    CZuOrderTag zuTag;
    EXPECT_EQ(zuTag.m_eOperationType, OPT_INVALID);
    EXPECT_EQ(zuTag.m_nTaskId, INT_MAX);
    CPriceData quote;
    EXPECT_EQ(quote.m_dLastPrice, DBL_MAX);
    EXPECT_EQ(quote.m_dUpStopPrice, DBL_MAX);
    EXPECT_EQ(quote.m_nVolume, INT_MAX);
    // The lists start with five unset entries instead of being empty, so indexes 0 to 4 can be
    // read before any quote has come in.
    EXPECT_EQ(quote.m_nBidVolume, std::vector<int>(5, INT_MAX));
    EXPECT_EQ(quote.m_dAskPrice, std::vector<double>(5, DBL_MAX));
    EXPECT_EQ(quote.m_dIOPV, DBL_MAX);
    CInstrumentDetail instrument;
    EXPECT_EQ(instrument.m_dPriceTick, DBL_MAX);
    // A new instrument has no usable multiple, and getLotSize falls back to 1; once the multiple
    // is 100, the lot size is 100.
    EXPECT_EQ(instrument.getLotSize(), 1);
    instrument.VolumeMultiple = 100;
    EXPECT_EQ(instrument.getLotSize(), 100);
    EXPECT_EQ(CProduct().m_nInstitutionId, INVALID_INSTITUTION);
}

// Catalogue ids that name a field read and write the field; the others their kind's own table, so
// the same number of two kinds are two values.
TEST_F(CoreRecords, InstrumentCatalogueIdsReachTheFieldOrTheKindsTable) {
    CInstrumentDetail instrument;
    instrument.ProductID = "IF";
    // Ids 2001 and 9 are in the field maps, so these two calls change VolumeMultiple and
    // OptUndlCode and leave the tables alone.
    instrument.setCatalogInt(2001, 300);
    instrument.setCatalogText(9, "510050");
    EXPECT_EQ(instrument.getCatalogText(2), "IF");
    EXPECT_EQ(instrument.VolumeMultiple, 300);
    EXPECT_EQ(instrument.OptUndlCode, "510050");
    // The opposite direction: a value written to the member is seen through its catalogue id,
    // because both are the same storage.
    instrument.MinLimitSellOrderVolume = 7;
    EXPECT_EQ(instrument.getCatalogInt(2013), 7);

    // None of these ids is in a field map, so each value goes to the table of its kind, for
    // example under "2033" among the integers.
    instrument.setCatalogText(1, "extended");
    instrument.setCatalogInt(2033, 20260325);
    instrument.setCatalogDouble(3008, 2.95);
    instrument.setCatalogBool(1000, true);
    instrument.setCatalogLong(4000, 20260326);
    EXPECT_EQ(instrument.ExchangeID, "") << "catalogue text 1 is not record field 1";
    EXPECT_EQ(instrument.getCatalogText(1), "extended");
    EXPECT_EQ(instrument.getCatalogInt(2033), 20260325);
    // Catalogue id 2033 is not tied to ExpireDate, so setting it leaves that member at 0.
    EXPECT_EQ(instrument.ExpireDate, 0);
    EXPECT_EQ(instrument.getCatalogDouble(3008), 2.95);
    EXPECT_TRUE(instrument.getCatalogBool(1000));
    EXPECT_EQ(instrument.getCatalogLong(4000), 20260326);
    // Ids that were never set read as the empty value of their kind, and reading them adds nothing
    // to the tables.
    EXPECT_EQ(instrument.getCatalogText(3), "");
    EXPECT_EQ(instrument.getCatalogInt(2028), 0);
    EXPECT_EQ(instrument.getCatalogDouble(3002), 0.0);
    EXPECT_FALSE(instrument.getCatalogBool(1003));
    EXPECT_EQ(instrument.getCatalogLong(4001), 0);

    const CInstrumentDetail copy = instrument;
    EXPECT_EQ(copy.getCatalogDouble(3008), 2.95) << "a C++ copy carries the tables";
}

// A copy made by IData::copy() and a record read back from the document answer every catalogue
// value the original answers.
TEST_F(CoreRecords, InstrumentCatalogueValuesTravelWithCopyAndDocument) {
    // The values are chosen to expose a lossy conversion: a negative integer, a fraction with no
    // exact binary form, and a long beyond the exact range of double.
    CInstrumentDetail instrument;
    instrument.setCatalogText(1, "extended");
    instrument.setCatalogInt(2033, -20260325);
    instrument.setCatalogDouble(3008, 0.1);
    instrument.setCatalogBool(1000, true);
    // This is 2 to the power 53 plus 1; passing through a double would turn it into
    // 9007199254740992.
    instrument.setCatalogLong(4000, 9007199254740993LL);
    CInstrumentDetail fromDocument;
    fromDocument.bsonValueFromObj(instrument.toBson());
    const auto copied = boost::dynamic_pointer_cast<CInstrumentDetail>(instrument.copy());
    ASSERT_TRUE(copied);
    // Both records must give the same answers, so one set of checks covers copy() and the document
    // path.
    for (const CInstrumentDetail* record : {copied.get(), &fromDocument}) {
        EXPECT_EQ(record->getCatalogText(1), "extended");
        EXPECT_EQ(record->getCatalogInt(2033), -20260325);
        EXPECT_EQ(record->getCatalogDouble(3008), 0.1) << "read back to the last bit";
        EXPECT_TRUE(record->getCatalogBool(1000));
        EXPECT_EQ(record->getCatalogLong(4000), 9007199254740993LL);
        EXPECT_EQ(record->getCatalogInt(2028), 0);
    }

    // A document value that is no number of its kind reads as 0.
    fromDocument.m_catalogInts = {{"2033", "12x"}};
    // Parsing reads 12 and stops at the x; since text is left over, the result is 0 and not 12.
    EXPECT_EQ(fromDocument.getCatalogInt(2033), 0);
    fromDocument.m_catalogLongs = {{"4000", "99999999999999999999"}};
    // Twenty nines exceed the largest int64_t, 9223372036854775807, so parsing reports a range
    // error and the value reads as 0.
    EXPECT_EQ(fromDocument.getCatalogLong(4000), 0);
}

TEST_F(CoreRecords, AccountKeyIsFivePartsEachFollowedByTheSeparator) {
    auto info = account();
    // The parts are broker type 2, platform 11, broker B1, account type 0 and account A1, each
    // followed by four underscores.
    EXPECT_EQ(info->getKey(), "2____11____B1____0____A1____");
    // With argument 0 the hash covers the complete key, including the final separator.
    EXPECT_EQ(info->getHashKey(0), utils::hash(info->getKey()));

    // The gateway reads the platform, broker and account from parts 2, 3 and 5.
    std::vector<std::string> parts;
    utils::split(parts, info->getKey(), KEY_SPLITTER);
    // At least five is asked for, because the closing separator may or may not yield an empty
    // sixth part.
    ASSERT_GE(parts.size(), 5u);
    EXPECT_EQ(parts[1], "11");
    EXPECT_EQ(parts[2], "B1");
    EXPECT_EQ(parts[4], "A1");
    // A task's order key puts the task id right after the account key: it stands alone as part 7.
    const std::string orderKey = "20240102" + KEY_SPLITTER + "ordersinfo_only" + KEY_SPLITTER + info->getKey() +
                                 "12" + KEY_SPLITTER + "S" + KEY_SPLITTER + "305";
    // The vector is used again, so split has to replace its contents; if it appended, index 7
    // would not hold the task id.
    utils::split(parts, orderKey, KEY_SPLITTER);
    ASSERT_GE(parts.size(), 8u);
    // Counting from 0, the date and the table name take 0 and 1, the account 2 to 6, and the task
    // id 7. Without the account key's last separator, A1 and 12 would run together as "A112".
    EXPECT_EQ(parts[7], "12");

    CAccountInfoV2 v2;
    // The cast assigns the base part only and leaves the fields added by CAccountInfoV2 as
    // constructed; the key must not depend on them.
    static_cast<CAccountInfo&>(v2) = *info;
    EXPECT_EQ(v2.getKey(), info->getKey());
}

TEST_F(CoreRecords, AccountDocumentsKeepTheWireNamesAndNeverCarryCredentials) {
    auto info = account();
    info->m_strPassword = "pw";
    info->m_strAuthCode = "code";
    info->m_vAddresses = {"tcp://127.0.0.1:1"};
    const bson::BSONObj doc = info->toBson();
    // The document name ends in ID while the member is m_strAccountId. Clients use the document
    // name, so renaming the member must not change it.
    EXPECT_EQ(doc["m_strAccountID"].String(), "A1");
    EXPECT_EQ(doc["m_nPlatformID"].Int(), 11);
    EXPECT_EQ(doc["m_strBrokerID"].String(), "B1");
    EXPECT_FALSE(doc.hasField("m_strPassword"));
    EXPECT_FALSE(doc.hasField("m_strAuthCode"));
    // The text form is checked as well, so that the password does not reach output through
    // toString.
    EXPECT_EQ(info->toString().find("pw"), std::string::npos);

    // A query as a client sends it: the account sits under "account".
    CQueryDataReq query;
    query.bsonValueFromObj(bson::fromjson(R"({"m_nDataType": 16286, "m_strMarket": "3",
        "account": {"m_nPlatformID": 7, "m_strBrokerID": "9999", "m_strAccountID": "123", "m_strPassword": "pw"}})"));
    ASSERT_TRUE(query.m_accountInfo);
    EXPECT_EQ(query.m_accountInfo->m_nPlatformID, 7);
    EXPECT_EQ(query.m_accountInfo->m_strAccountId, "123");
    // The password works in one direction: it is read from an incoming document, though toBson
    // leaves it out.
    EXPECT_EQ(query.m_accountInfo->m_strPassword, "pw");
    // A field missing from the document keeps its unset marker.
    EXPECT_EQ(query.m_nHedgeFlag, INT_MAX);
}

// A status may apply to an exchange or to one instrument. Stored key and lookup key must match
// exactly, empty parts included.
TEST_F(CoreRecords, ExchangeStatusIsKeptUnderTheKeyItsLookupBuilds) {
    CExchangeStatus status;
    status.m_strExchangeId = "SH";
    // Empty parts keep their separators, so this key is SH followed by eight underscores.
    EXPECT_EQ(status.getKey(), CExchangeStatus::genKey("SH", "", ""));
    status.m_strInstrumentId = "600000";
    EXPECT_EQ(status.getKey(), CExchangeStatus::genKey("SH", "600000", ""));
    // Once an instrument is set, the record no longer answers to the key of the whole exchange.
    EXPECT_NE(status.getKey(), CExchangeStatus::genKey("SH", "", ""));
}

// The items are held through base pointers, so reading must rebuild each one as its own class from
// what the document says about it.
TEST_F(CoreRecords, AnOrderReplyWithItemsOfSeveralKindsRoundTrips) {
    OrderResp reply;
    reply.m_bSuccess = true;
    reply.m_strOrderRef = "r1";
    auto first = boost::make_shared<StockSMTOrderResp>();
    first->m_nOrderID = 77;
    first->m_bSuccess = true;
    auto second = boost::make_shared<SgtOrderReq>();
    second->m_nOrderID = 78;
    reply.m_items = {first, second};

    OrderResp read;
    read.bsonValueFromObj(reply.toBson());
    ASSERT_EQ(read.m_items.size(), 2u);
    // The cast fails if the item came back as a plain base record or as another kind of reply.
    auto readFirst = boost::dynamic_pointer_cast<StockSMTOrderResp>(read.m_items[0]);
    ASSERT_TRUE(readFirst);
    EXPECT_EQ(readFirst->m_nOrderID, 77);
    EXPECT_TRUE(readFirst->m_bSuccess);
    EXPECT_TRUE(boost::dynamic_pointer_cast<SgtOrderReq>(read.m_items[1]));
    // The reference number was not set before writing, and its unset marker survives the round
    // trip.
    EXPECT_EQ(read.m_nRefNumber, INT_MAX);
}

TEST_F(CoreRecords, PushesCarryTheirTagsThroughDocuments) {
    CFtOrderDetail push;
    push.m_eOrderStatus = ENTRUST_STATUS_JUNK;
    push.m_nRefNumber = 12;
    push.m_taskTag = boost::make_shared<CTaskTag>();
    // The shift is done on int64_t because 40 places exceed a 32-bit int; the result,
    // 1099511627776, would be lost in a 32-bit field.
    push.m_taskTag->m_nOrderNumber = int64_t{1} << 40;

    // The record's own type id, 20040, is used here. The id it is published under, 16202, would
    // create the base COrderDetailV2, and the cast below would fail.
    boost::shared_ptr<IData> read = TypeManager::instance()->createData(push.getStructDes().m_nId);
    read->bsonValueFromObj(push.toBson());
    auto typed = boost::dynamic_pointer_cast<CFtOrderDetail>(read);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->m_eOrderStatus, 57);
    EXPECT_EQ(typed->m_nRefNumber, 12);
    // The tag is a nested record behind a pointer, so this also shows that the reader created it.
    EXPECT_EQ(typed->m_taskTag->m_nOrderNumber, int64_t{1} << 40);

    COrderError error;
    error.m_zuTag = boost::make_shared<CZuOrderTag>();
    error.m_zuTag->m_strOrderNumber = "123";
    auto copied = boost::dynamic_pointer_cast<COrderError>(error.copy());
    copied->m_zuTag->m_strOrderNumber = "456";
    // copy() has to duplicate the nested tag: if both errors shared one, writing 456 through the
    // copy would change the original too.
    EXPECT_EQ(error.m_zuTag->m_strOrderNumber, "123");
}

}  // namespace
}  // namespace kdservice
