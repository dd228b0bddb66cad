/*
 * Checks the status documents, the board's change detection and the answer built for clients,
 * without a relay or a script. Lists are flattened to short "market=status" texts for comparison,
 * and the change lines are read back from the relay's logger through a capture. The board keeps
 * state between updates, so steps and calls within a test build on one another.
 */
#include "MarketStatusBoard.h"

#include "RelayLog.h"
#include "utils/LogCapture.h"

#include <bson/Json.h>
#include <gtest/gtest.h>

namespace {

using bson::fromjson;

// Gives "SH=2" for a document of market SH with status 2. Int() is strict, so a status stored as
// another number type raises instead of passing unnoticed.
std::vector<std::string> markets(const std::vector<bson::BSONObj>& documents) {
    std::vector<std::string> result;
    for (const auto& document : documents) {
        const bson::BSONObj data = document.getField("data").Obj();
        result.push_back(data.getField("ExchangeID").str() + "=" + std::to_string(data.getField("InstrumentStatus").Int()));
    }
    return result;
}

// Keeps the message texts alone, in the order they were written.
std::vector<std::string> texts(const utils::ScopedLogCapture& capture) {
    std::vector<std::string> result;
    for (const auto& line : capture.lines()) result.push_back(line.text);
    return result;
}

TEST(MarketStatusBoardTest, TheDocumentHasItsThreeFieldsInOrder) {
    EXPECT_EQ(broker::statusDocument("SH", 2).jsonString(),
              R"({"data":{"push_type":3,"ExchangeID":"SH","InstrumentStatus":2}})");
}

// One board through a run of answers: the change lines follow the markets' statuses, the pushes
// follow both those and the positions.
TEST(MarketStatusBoardTest, ChangeLinesAndPushesFollowStatusesAndPositions) {
    // The order of the steps matters, because each starts from the statuses and the list the
    // earlier ones left. For example, "fewer markets" drops SH from the list but not from the
    // board's memory, where it stays 3, so SH=1 in the next step counts as a change.
    struct Step {
        const char* why;
        const char* answer;
        std::vector<std::string> list;
        std::vector<std::string> changed;
        std::vector<std::string> lines;  // markets with a change line
    } steps[] = {
        {"first answer: every market is new", R"({"SH": 2, "SZ": 2})", {"SH=2", "SZ=2"}, {"SH=2", "SZ=2"},
         {"SH", "SZ"}},
        {"the same answer", R"({"SH": 2, "SZ": 2})", {"SH=2", "SZ=2"}, {}, {}},
        {"one status changes", R"({"SH": 3, "SZ": 2})", {"SH=3", "SZ=2"}, {"SH=3"}, {"SH"}},
        {"reordered: moved documents go out, no line", R"({"SZ": 2, "SH": 3})", {"SZ=2", "SH=3"},
         {"SZ=2", "SH=3"}, {}},
        {"appended market: line and push", R"({"SZ": 2, "SH": 3, "SHFE": 6})", {"SZ=2", "SH=3", "SHFE=6"},
         {"SHFE=6"}, {"SHFE"}},
        {"fewer markets", R"({"SZ": 2})", {"SZ=2"}, {}, {}},
        {"a market comes back with another status", R"({"SZ": 2, "SH": 1})", {"SZ=2", "SH=1"}, {"SH=1"}, {"SH"}},
        {"no markets", "", {}, {}, {}},
        {"values: doubles truncate toward zero, int64 keeps its low 32 bits, others are 0",
         R"({"A": 2.9, "B": -2.9, "C": "2", "D": {"$numberLong": "4294967298"}, "E": true})",
         {"A=2", "B=-2", "C=0", "D=2", "E=0"}, {"A=2", "B=-2", "C=0", "D=2", "E=0"}, {"A", "B", "C", "D", "E"}},
    };
    // Lives outside the loop so that its memory spans all steps.
    broker::MarketStatusBoard board;
    std::vector<bson::BSONObj> list;
    for (const auto& step : steps) {
        // A new capture per step holds the lines of that step's update and no earlier ones.
        utils::ScopedLogCapture capture(broker::relayLogger());
        const broker::MarketStatusBoard::Tick tick = board.update(step.answer, 93000, list);
        EXPECT_EQ(markets(tick.list), step.list) << step.why;
        EXPECT_EQ(markets(tick.changed), step.changed) << step.why;
        std::vector<std::string> lineMarkets;
        for (const auto& text : texts(capture)) {
            // Every captured line must be a change line; the market is the text between this
            // prefix and the first comma.
            const std::string prefix = "market status changed : market = ";
            ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
            lineMarkets.push_back(text.substr(prefix.size(), text.find(',') - prefix.size()));
        }
        EXPECT_EQ(lineMarkets, step.lines) << step.why;
        // Handed back as the previous list, as the relay does between its ticks.
        list = tick.list;
    }
}

TEST(MarketStatusBoardTest, TheChangeLineShowsMarketTimeAndStatus) {
    broker::MarketStatusBoard board;
    utils::ScopedLogCapture capture(broker::relayLogger());
    board.update(R"({"SH": 2})", 93000, {});
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, "market status changed : market = SH, time = 93000, status = 2");
    EXPECT_EQ(capture.lines()[0].level, utils::LOG_INFO);
}

// The first text is cut off, the second is no JSON and the third is an array, not an object.
TEST(MarketStatusBoardTest, AnAnswerThatIsNotJsonChangesNothing) {
    broker::MarketStatusBoard board;
    const auto first = board.update(R"({"SH": 2})", 93000, {});
    for (const char* answer : {"{\"SH\": 3", "not json", "[1, 2]"}) {
        EXPECT_THROW(board.update(answer, 93001, first.list), bson::assertion) << answer;
    }
    utils::ScopedLogCapture capture(broker::relayLogger());
    // The cut-off text named SH with status 3. Had any of it been stored, status 2 would now count
    // as a change and produce a push and a line.
    const auto again = board.update(R"({"SH": 2})", 93002, first.list);
    EXPECT_TRUE(again.changed.empty());
    EXPECT_TRUE(capture.lines().empty());
}

TEST(MarketStatusBoardTest, TheStatusAnswerListsTheDocumentsInOrder) {
    const bson::BSONObj answer = broker::statusAnswer({broker::statusDocument("SH", 2), broker::statusDocument("SZ", 1)});
    EXPECT_EQ(answer.jsonString(),
              R"({"content":[{"m_strExchangeId":"SH","m_nInstrumentStatus":2,"m_strEnterTime":""},)"
              R"({"m_strExchangeId":"SZ","m_nInstrumentStatus":1,"m_strEnterTime":""}]})");
    const bson::BSONObj content = answer.getField("content").Obj();
    // A BSON array names its elements by position, so two documents give the fields "0" and "1".
    EXPECT_TRUE(content.hasField("0") && content.hasField("1"));
    EXPECT_EQ(broker::statusAnswer({}).jsonString(), R"({"content":[]})");
    // "data" holds a number here, which the strict document accessor refuses.
    EXPECT_THROW(broker::statusAnswer({fromjson(R"({"data": 1})")}), bson::assertion);
}

}  // namespace
