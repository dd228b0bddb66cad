/*
 * Checks by table, without a server or a module, how an account key text is split and how a query
 * kind is turned into the function name a module is asked for.
 */
#include "ModuleRequests.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleRequestsTest, AccountKeyTextsNeedFivePartsAndGiveTheSecondThirdAndFifth) {
    // Worked example: the first text is cut at each run of four underscores into A, 7, 9999, B and
    // 123, and parts two, three and five joined by "_" give 7_9999_123.
    struct Case {
        const char* text;
        bool valid;
        const char* moduleAccountKey;
    } cases[] = {
        {"A____7____9999____B____123", true, "7_9999_123"},
        {"A____7____9999____B____123____extra", true, "7_9999_123"},
        {"____7____9999________123", true, "7_9999_123"},  // empty parts count as parts
        {"A____7____9999____B", false, ""},
        {"7_9999_123", false, ""},
        {"", false, ""},
        // Five underscores: the separator is the first four, the fifth opens the next part.
        {"A_____7____9999____B____123", true, "_7_9999_123"},
    };
    for (const auto& c : cases) {
        broker::AccountParts parts;
        EXPECT_EQ(broker::splitAccountKey(c.text, parts), c.valid) << c.text;
        if (c.valid) {
            // Compared only after a successful split; the empty keys in the table are
            // placeholders.
            EXPECT_EQ(parts.moduleAccountKey(), c.moduleAccountKey) << c.text;
        }
    }
}

TEST(ModuleRequestsTest, QueryKindsMapToTheirModuleFunctionsAndOthersToNone) {
    kdservice::CQueryDataReq query;
    query.m_accountInfo = boost::make_shared<kdservice::CAccountInfo>();
    const char* const functions[] = {"queryAccount", "queryPosition", "queryOrder", "queryBusiness",
                                     "queryPositionDetail", "queryCombinePosition", "queryInstrumentMarginRate",
                                     "queryRawCtp", "queryInvestor"};
    // Runs one past each end, so 16279 and 16289 prove that both borders are closed.
    for (int kind = 16279; kind <= 16289; ++kind) {
        query.m_nDataType = kind;
        std::string function;
        bson::BSONObj document;
        const bool known = kind >= 16280 && kind <= 16288;
        EXPECT_EQ(broker::queryRequest(query, function, document), known) << kind;
        if (known) {
            // The names are listed in the order of the kinds: 16281 is index 1, queryPosition.
            EXPECT_EQ(function, functions[kind - 16280]) << kind;
        }
    }
}

}  // namespace
