/*
 * Checks the records from the outside: reading and writing BSON, access by numeric field id, key
 * building and inheritance between record types. The fixture registers the base types and this
 * library's types before each test. An unset number shows as the maximum of its type (INT_MAX,
 * INT64_MAX or DBL_MAX), and the tests compare with these to tell a field that was left out from
 * one that holds zero.
 */
#include "dealrecs/AccountFunds.h"
#include "dealrecs/GatewayRequests.h"
#include "dealrecs/Positions.h"
#include "dealrecs/QueryReplies.h"
#include "dealrecs/Registration.h"

#include "corerecs/QueryDataReq.h"
#include "corerecs/Registration.h"

#include "recbag/RecordCodec.h"
#include "recbag/TypeManager.h"

#include "bson/bson.hpp"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cfloat>
#include <climits>

namespace kdservice {
namespace {

class DealRecords : public ::testing::Test {
protected:
    // Runs before each test, so several tests in one process repeat the registration.
    void SetUp() override {
        regist_StructsBase();
        regist_DealRecs();
    }
};

TEST_F(DealRecords, AnOrderRequestIsReadFromTheClientsDocumentWithItsNestedParts) {
    const bson::BSONObj request = bson::fromjson(R"({"req": {"m_strAccountKey": "A____7____9999____B____123",
        "m_nMarket": 3, "m_strInstrumentID": "rb2405", "m_nOffsetFlag": 48, "m_nOrderPriceType": 50,
        "m_nVolume": 2, "m_dPrice": 3500.0,
        "m_orderRef": {"m_nOrderRef": -5}, "m_orderDirection": {"m_nDirection": 48, "m_nHedgeFlag": 49}}})");
    auto order = boost::make_shared<COrderParamV2>();
    // The codec is given one element of the request, not the whole document, and fills an existing
    // record. The nested documents must come out as records of their own behind the two pointers.
    utils::Codec<IData>::instance().bsonValue(request["req"], *order);
    EXPECT_EQ(order->m_strAccountKey, "A____7____9999____B____123");
    EXPECT_EQ(order->m_nMarket, 3);
    EXPECT_EQ(order->m_nVolume, 2);
    EXPECT_EQ(order->m_dPrice, 3500.0);
    ASSERT_TRUE(order->m_orderRef);
    EXPECT_EQ(order->m_orderRef->m_nOrderRef, -5);
    ASSERT_TRUE(order->m_orderDirection);
    EXPECT_EQ(order->m_orderDirection->m_nHedgeFlag, 49);

    // Parts the client leaves out stay missing, numbers it leaves out unset.
    auto bare = boost::make_shared<COrderParamV2>();
    // Only the instrument is present. The volume and the offset flag then show different unset
    // values because the fields differ in width.
    bare->bsonValueFromObj(bson::fromjson(R"({"m_strInstrumentID": "rb2405"})"));
    EXPECT_FALSE(bare->m_orderRef);
    EXPECT_FALSE(bare->m_orderDirection);
    EXPECT_EQ(bare->m_nVolume, INT64_MAX);
    EXPECT_EQ(bare->m_nOffsetFlag, INT_MAX);
    EXPECT_EQ(CCancelParam().m_nOrderRef, INT64_MAX);
}

TEST_F(DealRecords, AQueryParameterRecordIsReadAsItsOwnType) {
    CFutureQueryOpVolumeResp param;
    param.m_strExchangeID = "SHFE";
    param.m_nDirection = 48;
    CQueryDataReq query;
    query.m_nDataType = 16287;
    // The list holds shared pointers, so the parameter is copied into a record of its own.
    query.m_vParams = {boost::make_shared<CFutureQueryOpVolumeResp>(param)};

    CQueryDataReq read;
    read.bsonValueFromObj(query.toBson());
    ASSERT_EQ(read.m_vParams.size(), 1u);
    // The cast succeeds only if reading created the concrete parameter type; a plain base record
    // would give null here.
    auto first = boost::dynamic_pointer_cast<CFutureQueryOpVolumeResp>(read.m_vParams[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_strExchangeID, "SHFE");
    EXPECT_EQ(first->m_nDirection, 48);
    // Never set before writing, so the unset marker has to survive the round trip.
    EXPECT_EQ(first->m_nHedgeFlag, INT_MAX);
}

TEST_F(DealRecords, AccountFundsAreReadByTheirFieldIds) {
    CAccountDetailV2 stock;
    stock.m_dAvailable = 100000.0;
    stock.m_dEnableMargin = 50000.0;
    // The two ids address m_dAvailable and m_dEnableMargin; the distinct amounts show that they
    // are not swapped.
    EXPECT_EQ(stock.getDouble(1621406), 100000.0);
    EXPECT_EQ(stock.getDouble(1390302), 50000.0);
    EXPECT_EQ(CAccountDetailV2().getDouble(1621406), DBL_MAX);

    // The derived record is held through its base type, so the id lookup is checked on an
    // inherited field.
    boost::shared_ptr<CAccountDetailV2> credit = boost::make_shared<CCreditAccountDetailV2>();
    credit->m_dAvailable = 1.0;
    EXPECT_EQ(credit->getDouble(1621406), 1.0);
    auto typed = boost::dynamic_pointer_cast<CCreditAccountDetailV2>(credit);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->m_dFinEnableQuota, DBL_MAX);
    // Both records report one base id, although this one is of the derived type.
    EXPECT_EQ(credit->getBaseId(), stock.getBaseId());
}

TEST_F(DealRecords, PositionsAndLendableEntriesAreKeptUnderTheKeysTheirLookupsBuild) {
    auto account = boost::make_shared<CAccountInfoV2>();
    account->m_nBrokerType = 3;
    account->m_strAccountId = "A1";

    CPosition position;
    position.m_nMarketType = 0;
    position.m_nKeyQualifier = 7;
    position.m_strCode = "600000";
    position.m_strAccountKey = account->getKey();
    position.m_nSide = 48;
    EXPECT_EQ(position.getKey(), CPosition::genKey(0, 7, "600000", account, 48));
    // Changing only the side, or below only the qualifier, must give a different key; otherwise
    // two positions would share one entry.
    EXPECT_NE(position.getKey(), CPosition::genKey(0, 7, "600000", account, 49));
    EXPECT_NE(position.getKey(), CPosition::genKey(0, 0, "600000", account, 48));

    CCreditSloCodeV2 lendable;
    lendable.m_nMarketType = 1;
    lendable.m_eQuerySloType = 49;
    lendable.m_strAccountKey = account->getKey();
    lendable.m_strCode = "000001";
    EXPECT_EQ(lendable.getKey(), CCreditSloCodeV2::genKey(1, 49, account, "000001"));
    EXPECT_NE(lendable.getKey(), CCreditSloCodeV2::genKey(1, 48, account, "000001"));
    // A missing account and an empty account key build the same key.
    EXPECT_EQ(CPosition::genKey(0, 7, "600000", boost::shared_ptr<CAccountInfo>(), 48),
              CPosition::genKey(0, 7, "600000", std::string(), 48));
}

TEST_F(DealRecords, ACreditPositionReplyExtendsTheStockPositionReply) {
    StockSMTQueryPositionResp reply;
    reply.m_dTotalAmount = 1500.0;
    reply.m_strFundAccount = "F1";
    const StructDes& des = reply.getStructDes();
    EXPECT_EQ(des.m_fields.front().m_strName, "m_strExchangeType");
    EXPECT_EQ(reply.getBaseId(), StockQueryPositionResp::TYPE_ID);
    StockSMTQueryPositionResp read;
    read.bsonValueFromObj(reply.toBson());
    EXPECT_EQ(read.m_dTotalAmount, 1500.0);
    EXPECT_EQ(read.m_strFundAccount, "F1");
    // Left unset before writing, so it must come back as DBL_MAX and not as 0, while the two
    // values that were set return unchanged.
    EXPECT_EQ(read.m_dCompactAmount, DBL_MAX);
}

}  // namespace
}  // namespace kdservice
