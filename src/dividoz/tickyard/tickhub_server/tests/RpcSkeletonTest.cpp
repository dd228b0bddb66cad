/*
 * Exercises the RPC skeleton end to end: a client call goes through the function table, the
 * skeleton decodes the parameters, the operation runs and its outputs are encoded into the reply.
 * Tests start either a RecordingApiServer, to see what the operation received, or a BareApiServer,
 * to see the skeleton's own refusal. Replies are compared with whole expected documents, so
 * status, keys and values are checked together. Pushes and the late cache reply take a separate
 * path: static functions that are given a connection directly.
 */
#include "ApiServerFixture.h"
#include "rpc_ipythonapi_server.h"

#include <bson/Json.h>
#include <gtest/gtest.h>

#include <future>
#include <type_traits>

namespace tickhub_test {
namespace {

using bson::fromjson;

// Deleting a server through the skeleton does not compile: its destructor is not virtual.
static_assert(!std::is_destructible<kdservice::rpc_IPythonApi_server>::value,
              "the skeleton's destructor is protected");

// The 47 functions of the protocol, in registration order.
const char* const kFunctionNames[] = {
    "authPid", "getIndustry", "getStockListInSector", "getWeightInIndex", "getRawFinancialData", "getFinancialData",
    "getDividFactors", "getMainContract", "getTradingDatesByMarket", "getFullTick", "getSectorList", "addSector",
    "getInstrumentDetail", "downIndexWeight", "downHistoryContracts", "downAllSectorData", "getEtfInfo",
    "downChangeBondData", "getChangeBondInfo", "getMarketLastTradeDate", "subscribeQuote", "subscribeWholeQuote",
    "getAllSubscribeQuote", "unsubscribeQuote", "supplyHistoryData", "supplyHistoryData2", "stopSupplyHistoryData2",
    "supplyFinanceData", "supplyFinanceDataWithRegion", "requestFromCache", "requestFromCacheWithoutCompress",
    "getOpenTimeList", "getStockType", "isStockType", "getAppBinDir", "getDataDir", "getTag", "checkVersion",
    "getOpenCloseTime", "getHolidays", "createView", "destoryView", "createFormula", "destoryFormula",
    "bindViewFormula", "callFormula", "commonControl",
};

// Wraps the outputs in the envelope of a successful reply, so ok("{}") is status 0 with empty
// params.
bson::BSONObj ok(const char* paramsJson) {
    return fromjson(std::string(R"({"status": 0, "params": )") + paramsJson + "}");
}

class RpcSkeletonTest : public ApiServerFixture {};

TEST_F(RpcSkeletonTest, AbsentKeysReachTheOperationAsTheirStartingValues) {
    RecordingApiServer& server = start<RecordingApiServer>();
    // Only marketCode is sent; the operation leaves its list of dates alone, so the result is an
    // empty array.
    EXPECT_TRUE(sameBytes(call("getTradingDatesByMarket", fromjson(R"({"marketCode": "SH"})")),
                          ok(R"({"result": []})")));
    // Missing numbers arrive as the maximum of their type, which an operation can tell from a sent
    // 0: 9223372036854775807 for the long long times and 2147483647 for the int count.
    EXPECT_TRUE(sameBytes(server.lastInputs(),
                          fromjson(R"({"marketCode": "SH", "startTime": {"$numberLong": "9223372036854775807"},
                                       "endTime": {"$numberLong": "9223372036854775807"}, "count": 2147483647})")));
    // A result the operation leaves alone goes out as its starting value.
    EXPECT_TRUE(sameBytes(call("authPid", bson::BSONObj()), ok(R"({"success": false})")));
    EXPECT_TRUE(sameBytes(server.lastInputs(), fromjson(R"({"pid": 2147483647})")));
    // An unknown key such as "other" is ignored. The outputs follow the same rule as the inputs:
    // the untouched int goes out as 2147483647 and the untouched text as "".
    EXPECT_TRUE(sameBytes(call("checkVersion", fromjson(R"({"other": 1})")), ok(R"({"result": 2147483647, "msg": ""})")));
    EXPECT_TRUE(sameBytes(server.lastInputs(), fromjson(R"({"version": ""})")));
}

TEST_F(RpcSkeletonTest, ListsOfTextsAreReadOnlyFromArraysAndAFunctionWithoutOutputsRepliesEmptyParams) {
    RecordingApiServer& server = start<RecordingApiServer>();
    struct Case {
        const char* request;
        const char* inputs;
    };
    // A single text or an object with the key "0" is not accepted as a list, and the call still
    // succeeds with an empty one. Missing opType and sectorName take their starting values.
    const Case cases[] = {
        {R"({"sectorName": "S1", "stockList": "600000.SH", "opType": 1})",
         R"({"sectorName": "S1", "stockList": [], "opType": 1})"},
        {R"({"sectorName": "S1", "stockList": {"0": "a"}})", R"({"sectorName": "S1", "stockList": [], "opType": 2147483647})"},
        // Every element becomes one text, numbers through the text codec.
        {R"({"stockList": ["600000.SH", 12, 2.5]})",
         R"({"sectorName": "", "stockList": ["600000.SH", "12", "2.5"], "opType": 2147483647})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // The operation has no output parameters, so success shows only in the status and params
        // stays empty.
        EXPECT_TRUE(sameBytes(call("addSector", fromjson(c.request)), ok("{}")));
        EXPECT_TRUE(sameBytes(server.lastInputs(), fromjson(c.inputs)));
    }
}

TEST_F(RpcSkeletonTest, MapsPairsAndTheFinancialTableAreEncodedAsArraysInAscendingKeyOrder) {
    RecordingApiServer& server = start<RecordingApiServer>();
    // B is listed before A, but the map sorts its keys, so the reply starts with "A". Keys and
    // values alternate in one flat array.
    server.m_weights = {{"B", 2.0}, {"A", 1.5}};
    server.m_openClose = {{1, 2}, {3, 4}};
    // The levels are stock, field and time. The reply flattens each level into alternating key and
    // value, where the value of an outer level is again an array; "f2" and time 20 are listed
    // first here but come out after "f1" and 10.
    server.m_financial = {{"600000.SH", {{"f2", {{20, 2.5}, {10, 1.0}}}, {"f1", {{5, 0.5}}}}},
                          {"000001.SZ", {{"f1", {{7, 7.0}}}}}};
    EXPECT_TRUE(sameBytes(call("getWeightInIndex", fromjson(R"({"indexCode": "000300.SH"})")),
                          ok(R"({"result": ["A", 1.5, "B", 2.0]})")));
    // Unlike the maps, the pairs keep the order of their vector, and each becomes its own array of
    // two.
    EXPECT_TRUE(sameBytes(call("getOpenCloseTime", bson::BSONObj()),
                          ok(R"({"result": [[{"$numberLong": "1"}, {"$numberLong": "2"}],
                                            [{"$numberLong": "3"}, {"$numberLong": "4"}]]})")));
    // Both stocks come back although only 600000.SH was asked for, because the recording server
    // returns its whole preset table without filtering.
    EXPECT_TRUE(sameBytes(
        call("getRawFinancialData", fromjson(R"({"fieldList": ["f1", "f2"], "stockList": ["600000.SH"]})")),
        ok(R"({"result": ["000001.SZ", ["f1", [{"$numberLong": "7"}, 7.0]],
                          "600000.SH", ["f1", [{"$numberLong": "5"}, 0.5],
                                        "f2", [{"$numberLong": "10"}, 1.0, {"$numberLong": "20"}, 2.5]]]})")));
    // The field list is the operation's first list, the stock list its second.
    EXPECT_TRUE(sameBytes(server.lastInputs(), fromjson(R"({"fieldList": ["f1", "f2"], "stockList": ["600000.SH"]})")));
}

TEST_F(RpcSkeletonTest, BareSkeletonRefusesEachOfTheFortySevenFunctionsAndTheConnectionGoesOn) {
    BareApiServer& server = start<BareApiServer>();
    const net::RPCFuncTable table = server.getFuncTable();
    // Together with the count of each name in the loop, this shows that the table holds exactly
    // the listed functions. A new function therefore has to be added to kFunctionNames as well.
    ASSERT_EQ(table.size(), std::size(kFunctionNames));
    const bson::BSONObj refusal = fromjson(R"({"status": 1, "params": {"error": "function not realize", "code": 300000}})");
    for (const char* name : kFunctionNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(table.count(name), 1u);
        // The same parameters go to every function, including those that take neither key, and the
        // refusal has to be identical each time.
        EXPECT_TRUE(sameBytes(call(name, fromjson(R"({"stockCode": "600000.SH", "seq": 1})")), refusal));
    }
    EXPECT_TRUE(client().isConnected());
}

TEST_F(RpcSkeletonTest, RefusedCallIsAnsweredNotLoginedAndReachesNoOperation) {
    RecordingApiServer& server = start<RecordingApiServer>();
    server.m_bLogined = false;
    // requestFromCache is included because it normally sends no immediate reply; when refused it
    // has to answer at once like the others, or the client would be left waiting.
    for (const char* name : {"getTag", "authPid", "requestFromCache"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(sameBytes(call(name, bson::BSONObj()), fromjson(R"({"status": 1, "params": {"error": "not logined"}})")));
    }
    // The login check comes before the operation, so not even a name was recorded.
    EXPECT_TRUE(server.calls().empty());
}

TEST_F(RpcSkeletonTest, RegisterFuncsWithoutAServerRegistersNothing) {
    // Built by hand with a null RPC server, since the point is that registerFuncs copes with
    // having nowhere to register. The test therefore connects the client itself.
    BareApiServer unregistered{boost::shared_ptr<net::RPCServer>()};
    unregistered.registerFuncs();
    // Nothing reached the fixture's RPC server either: it knows no function.
    client().connect("127.0.0.1", rpcServer()->getPort());
    // This error comes from the RPC server, which found no entry for the name; it differs from the
    // skeleton's "function not realize" for a registered but unimplemented function.
    EXPECT_TRUE(sameBytes(call("getTag", bson::BSONObj()),
                          fromjson(R"({"status": 1, "params": {"error": "unknown function getTag"}})")));
}

TEST_F(RpcSkeletonTest, ReplyFlagFollowsTheConnectionsModeTwoOrFourElseZero) {
    start<RecordingApiServer>();
    // Pairs of the mode used by the client and the flag expected on the reply. Only 2 and 4 are
    // echoed; 7, 0, 1 and 3 all give 0.
    const std::pair<unsigned char, unsigned char> cases[] = {{2, 2}, {4, 4}, {7, 0}, {0, 0}, {1, 0}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.first));
        // 99 is not an expected flag, so a reply that failed to set it would show up.
        unsigned char replyFlag = 99;
        EXPECT_TRUE(sameBytes(call("getTag", bson::BSONObj(), c.first, &replyFlag),
                              ok(R"({"result": {"tag": "ra3", "version": "1.0"}})")));
        EXPECT_EQ(replyFlag, c.second);
    }
}

TEST_F(RpcSkeletonTest, PushesArriveWithSeqZeroFlagOneAndTheirKeysInOrder) {
    std::mutex mutex;
    std::condition_variable pushed;
    std::vector<std::pair<bson::BSONObj, std::pair<long long, int>>> pushes;
    // Set before the server starts, so no push can arrive without a handler. It may run on another
    // thread, hence the mutex around the list.
    client().setPushHandler([&](const bson::BSONObj& push, long long seq, unsigned char flag) {
        std::lock_guard<std::mutex> lock(mutex);
        pushes.push_back({push, {seq, flag}});
        pushed.notify_all();
    });
    RecordingApiServer& server = start<RecordingApiServer>();
    // The server may learn of the connection later than the client does; without this wait,
    // connections()[0] could read from an empty list.
    ASSERT_TRUE(server.waitForConnections(1));
    const kdservice::ConnectionPtr conn = server.connections()[0];
    kdservice::rpc_IPythonApi_server::pushQuote(5, 1, 2, 60000, 3001, fromjson(R"({"close": 10.5})"), conn);
    kdservice::rpc_IPythonApi_server::pushWholeQuote(6, fromjson(R"({"600000.SH": {}})"), conn);
    kdservice::rpc_IPythonApi_server::pushJobProgress(7, fromjson(R"({"finished": 1, "total": 2})"), conn);
    std::unique_lock<std::mutex> lock(mutex);
    // The lock is held again after the wait and until the end of the test, so the list can be read
    // below without a further lock.
    ASSERT_TRUE(pushed.wait_for(lock, std::chrono::milliseconds(kCallMs), [&] { return pushes.size() == 3; }));
    // The numbers 5, 6 and 7 given to the push functions travel inside params. They are separate
    // from the sequence number of the message itself, which the loop below expects to be 0.
    const bson::BSONObj expected[] = {
        fromjson(R"({"method": "pushQuote", "params": {"seq": {"$numberLong": "5"}, "historyArrived": 1,
                     "dataBackType": 2, "period": {"$numberLong": "60000"}, "metaId": 3001, "quoteData": {"close": 10.5}}})"),
        fromjson(R"({"method": "pushWholeQuote", "params": {"seq": {"$numberLong": "6"}, "datas": {"600000.SH": {}}}})"),
        fromjson(R"({"method": "pushJobProgress", "params": {"jobID": {"$numberLong": "7"},
                     "data": {"finished": 1, "total": 2}}})"),
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sameBytes(pushes[i].first, expected[i]));
        EXPECT_EQ(pushes[i].second, std::make_pair(0LL, 1));
    }
}

TEST_F(RpcSkeletonTest, RequestFromCacheAnswersOnlyByTheLateReply) {
    RecordingApiServer& server = start<RecordingApiServer>();
    struct Case {
        const char* error;
        const char* reply;
    };
    // An empty error document selects the success reply with result and priceTick. A non-empty one
    // becomes the params with status 1, and the result passed alongside it is dropped.
    const Case cases[] = {
        {"{}", R"({"status": 0, "params": {"result": {"PT": 0.01}, "priceTick": 0.0}})"},
        {R"({"error": "x"})", R"({"status": 1, "params": {"error": "x"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        unsigned char replyFlag = 99;
        // The call blocks until its reply arrives, so it runs on another thread while this one
        // plays the server's part and sends the late reply.
        std::future<bson::BSONObj> reply = std::async(std::launch::async, [&] {
            return call("requestFromCache", fromjson(R"({"stockCode": "600000.SH"})"), 4, &replyFlag);
        });
        long long seq = 0;
        kdservice::ConnectionPtr conn;
        ASSERT_TRUE(server.waitForCacheRequest(seq, conn));
        // The sequence number and connection captured by the operation are what tie this reply to
        // the waiting call.
        kdservice::rpc_IPythonApi_server::replyRequestFromCache(fromjson(R"({"PT": 0.01})"), 0.0, fromjson(c.error), seq,
                                                                conn);
        // The get() has to come before replyFlag is read: it waits for the other thread, which
        // writes the flag, to finish.
        EXPECT_TRUE(sameBytes(reply.get(), fromjson(c.reply)));
        // The late reply also follows the connection's mode, although it is sent outside the
        // request's own handling.
        EXPECT_EQ(replyFlag, 4);
    }
}

// A server's callbacks may outlive the client's connection handle: an empty one is no error.
TEST_F(RpcSkeletonTest, ReplyLateReplyAndPushesForAnEmptyConnectionSendNothingAndThrowNothing) {
    RecordingApiServer& server = start<RecordingApiServer>();
    const kdservice::ConnectionPtr none;
    const bson::BSONObj document = fromjson(R"({"a": 1})");
    // Calls the registered function straight from the table with an empty connection, a case that
    // a real client call would not produce.
    EXPECT_NO_THROW(server.getFuncTable().at("getTag")(bson::BSONObj(), 1, none, 0));
    // The operation did run and was recorded; only the reply had nowhere to go.
    EXPECT_EQ(server.calls(), std::vector<std::string>{"getTag"});
    // An empty error document takes the success path and the next call takes the error path, so
    // both are tried without a connection.
    EXPECT_NO_THROW(kdservice::rpc_IPythonApi_server::replyRequestFromCache(document, 0.0, bson::BSONObj(), 1, none));
    EXPECT_NO_THROW(kdservice::rpc_IPythonApi_server::replyRequestFromCache(document, 0.0, document, 1, none));
    EXPECT_NO_THROW(kdservice::rpc_IPythonApi_server::pushQuote(1, 0, 0, 0, 3000, document, none));
    EXPECT_NO_THROW(kdservice::rpc_IPythonApi_server::pushWholeQuote(1, document, none));
    EXPECT_NO_THROW(kdservice::rpc_IPythonApi_server::pushJobProgress(1, document, none));
}

}  // namespace
}  // namespace tickhub_test
