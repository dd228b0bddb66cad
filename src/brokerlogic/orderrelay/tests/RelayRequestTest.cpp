/*
 * Checks how broker::parseRequest finds the account inside a request document, using two tables of
 * JSON texts parsed with fromjson. The first pairs well-formed requests with the key and strand
 * flag expected of the result, the second pairs malformed ones with a fragment of the exception
 * text. The function name decides which fields are read, so the same account appears under several
 * spellings and nestings.
 */
#include "RelayRequest.h"

#include <bson/Json.h>
#include <gtest/gtest.h>

namespace {

using bson::fromjson;

TEST(RelayRequestTest, EachFunctionReadsItsAccountFromItsRecord) {
    struct Case {
        const char* request;
        // Platform, broker and account joined by "_": 7, "9999" and "u1" give "7_9999_u1". An
        // empty account keeps the separator, as in "7_9_".
        const char* moduleAccountKey;
        // True in this table only for "order" and "cancel" in exactly that spelling.
        bool orderStrand;
    } cases[] = {
        {R"({"function": "login", "param": {"req": {"platformId": 7, "brokerId": "9999", "userName": "u1"}}})",
         "7_9999_u1", false},
        {R"({"function": "order", "param": {"req": {"PlatformID": 7, "BrokerID": "9999", "AccountID": "u1"}}})",
         "7_9999_u1", true},
        {R"({"function": "cancel", "param": {"req": {"PlatformID": 7, "BrokerID": "9999", "AccountID": "u1"}}})",
         "7_9999_u1", true},
        // Names compare exactly: "Order" is an ordinary function with the default fields.
        {R"({"function": "Order", "param": {"req": {"PlatformID": 7, "BrokerID": "9999", "AccountID": "u1"}}})",
         "7_9999_u1", false},
        {R"({"function": "queryExchangeStatus", "param": {"req": {"PlatformID": 7, "BrokerID": "9", "AccountID": ""}}})",
         "7_9_", false},
        {R"({"function": "queryData", "param": {"req": {"m_nDataType": 16280,
            "account": {"m_nPlatformID": 7, "m_strBrokerID": "9999", "m_strAccountID": "u1"}}}})",
         "7_9999_u1", false},
        {R"({"function": "updateUserPassword", "param": {"req": {
            "account": {"m_nPlatformID": 3, "m_strBrokerID": "b", "m_strAccountID": "a"}}}})",
         "3_b_a", false},
        {R"({"function": "internalTransfer", "param": {"req": {
            "m_stk_accountInfo": {"m_nPlatformID": 3, "m_strBrokerID": "b", "m_strAccountID": "a"}}}})",
         "3_b_a", false},
        // A negative platform keeps its sign in the keys.
        {R"({"function": "login", "param": {"req": {"platformId": -5, "brokerId": "9", "userName": "u"}}})",
         "-5_9_u", false},
    };
    for (const auto& c : cases) {
        const broker::RelayRequest parsed = broker::parseRequest(fromjson(c.request));
        EXPECT_EQ(parsed.moduleAccountKey(), c.moduleAccountKey) << c.request;
        EXPECT_EQ(parsed.onOrderStrand(), c.orderStrand) << c.request;
        // The record is the whole "req" object, even where the account sits in an object nested
        // inside it.
        EXPECT_EQ(parsed.record, fromjson(c.request).getField("param").Obj().getField("req").Obj()) << c.request;
    }
    // Index 8 is the negative-platform row, so a row inserted above it must move this index.
    // moduleKey leaves the account out.
    EXPECT_EQ(broker::parseRequest(fromjson(cases[8].request)).moduleKey(), "-5_9");
}

// The platform must be a 32-bit integer: both 1.0 and a $numberLong are refused.
TEST(RelayRequestTest, AFieldThatIsAbsentOrOfAnotherTypeRaisesTheBsonError) {
    struct Case {
        const char* request;
        const char* text;  // a fragment of the error text
    } cases[] = {
        {R"({"function": "login", "param": {"req": {"platformId": 1.0, "brokerId": "9", "userName": "u"}}})",
         "wrong type for field (platformId)"},
        {R"({"function": "login", "param": {"req": {"platformId": {"$numberLong": "1"}, "brokerId": "9",
            "userName": "u"}}})",
         "wrong type for field (platformId)"},
        {R"({"function": "login", "param": {"req": {"platformId": 1, "brokerId": 9, "userName": "u"}}})",
         "wrong type for field (brokerId)"},
        {R"({"function": "order", "param": {"req": {"PlatformID": 1, "BrokerID": "9"}}})", "field not found"},
        {R"({"param": {"req": {"PlatformID": 1, "BrokerID": "9", "AccountID": "a"}}})", "field not found"},
        {R"({"function": "order", "param": {"req": "x"}})", "expected an object"},
        {R"({"function": "order"})", "expected an object"},
        {R"({"function": "queryData", "param": {"req": {"PlatformID": 1, "BrokerID": "9", "AccountID": "a"}}})",
         "expected an object"},
    };
    for (const auto& c : cases) {
        try {
            broker::parseRequest(fromjson(c.request));
            // Records the failure without leaving the loop, so the remaining rows are still
            // checked.
            ADD_FAILURE() << "no error for " << c.request;
        } catch (const bson::assertion& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

}  // namespace
