/*
 * Runs the formula dispatcher on four stored daily bars served by a RecordingQuoteSub, and checks
 * the ids of the id generator. The fixture installs the subscriber and registers ma_id before each
 * of its tests. The dispatcher is one object for the whole process, so formulas outlive a test;
 * adding ma_id again in SetUp restores its definition where an earlier test replaced it.
 */
#include "exprkit/FormulaDispatch.h"
#include "exprkit/IdGenerator.h"
#include "motorlib/DataRequest.h"
#include "motorlib/FormulaLookup.h"
#include "quoter/KLineData.h"
#include "recordingquotesub.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// One day in milliseconds, used both as the series' period and as the distance between bars.
constexpr int64_t kDay = 86400000;

// Bar i is tagged (i + 1) * kDay, so four closes get ascending tags from kDay to 4 * kDay.
quoter::QuoterRecords closes(const std::vector<double>& values) {
    quoter::QuoterRecords bars;
    for (size_t i = 0; i < values.size(); ++i) {
        auto bar = std::make_shared<quoter::KLineData>(static_cast<int64_t>(i + 1) * kDay);
        bar->close = values[i];
        bars.push_back(bar);
    }
    return bars;
}

// Names the series stored by SetUp; only the formula id varies. The count is the largest 32-bit
// int, so it does not limit the bars.
se::RPCFormulaParam request(const std::string& formulaId) {
    se::RPCFormulaParam param;
    param.m_strMarket = "SH";
    param.m_strCode = "600000";
    param.m_nPeriod = kDay;
    param.m_strFormulaId = formulaId;
    param.m_startTime = quoter::TimeSeq::TIME_START2;
    param.m_endTime = quoter::TimeSeq::TIME_LASTED;
    param.m_nCount = 2147483647;
    param.m_nDividendType = 1;
    return param;
}

class FormulaDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_quotes = std::make_shared<RecordingQuoteSub>();
        // This key must equal the one a run builds from the request's market, code and period plus
        // its own meta id.
        m_quotes->store(quoter::TSMetaInfo{"SH", "600000", 3001, kDay}, closes({10, 12, 14, 10}));
        se::DataRequest::setIQuoteSub(m_quotes);
        se::FormulaDispatch::getInstance()->addFormula({"MA", "ma_id", {{"ma1", 2}, {"ma2", 3}}});
    }
    void TearDown() override { se::DataRequest::setIQuoteSub(nullptr); }

    std::shared_ptr<RecordingQuoteSub> m_quotes;
};

// A run averages the closes of the requested series over each output's bars, NaN until enough bars
// are in; it reads the series, region and dividend type of the request.
TEST_F(FormulaDispatchTest, RunAveragesTheClosesOfTheRequestedSeries) {
    std::shared_ptr<se::RPCFormulaMetaResult> meta;
    std::shared_ptr<se::RPCFormulaResult> result;
    se::FormulaDispatch::getInstance()->subscribeFormulaSync(request("ma_id"), &meta, &result);
    ASSERT_TRUE(meta && result);
    EXPECT_EQ(meta->names, (std::vector<std::string>{"ma1", "ma2"}));
    EXPECT_EQ(meta->columns, (std::vector<std::vector<int>>{{0}, {1}}));
    ASSERT_EQ(result->timetags.size(), 4u);
    EXPECT_EQ(result->timetags[0].m_nTime, kDay);
    EXPECT_EQ(result->timetags[3].m_nTime, 4 * kDay);
    EXPECT_EQ(result->columnKinds, (std::vector<int>{0, 0}));
    ASSERT_EQ(result->valueLists.size(), 2u);
    // Values are reached through columnSlots, as a reader of the result has to do it.
    const std::vector<double>& ma1 = result->valueLists[result->columnSlots[0]];
    const std::vector<double>& ma2 = result->valueLists[result->columnSlots[1]];
    EXPECT_TRUE(std::isnan(ma1[0]));
    // Over two bars: 22 / 2 = 11, 26 / 2 = 13, 24 / 2 = 12. NaN is unequal even to itself, so the
    // leading entry is checked apart.
    EXPECT_EQ((std::vector<double>(ma1.begin() + 1, ma1.end())), (std::vector<double>{11, 13, 12}));
    EXPECT_TRUE(std::isnan(ma2[0]) && std::isnan(ma2[1]));
    // Over three bars: 36 / 3 = 12 for both the first three closes and the last three.
    EXPECT_EQ((std::vector<double>(ma2.begin() + 2, ma2.end())), (std::vector<double>{12, 12}));
    // One query serves both outputs.
    ASSERT_EQ(m_quotes->queries().size(), 1u);
    const RecordingQuoteSub::Query query = m_quotes->queries().front();
    EXPECT_EQ(query.meta, (quoter::TSMetaInfo{"SH", "600000", 3001, kDay}));
    EXPECT_EQ(query.region.m_nCount, 2147483647);
    EXPECT_EQ(m_quotes->queriedDividendCodes(), (std::vector<int>{1}));
}

// Without the formula or without a quote subscriber nothing is filled, and a pointer the caller
// leaves null is skipped.
TEST_F(FormulaDispatchTest, UnknownFormulaOrMissingSubscriberFillsNothing) {
    std::shared_ptr<se::RPCFormulaMetaResult> meta;
    std::shared_ptr<se::RPCFormulaResult> result;
    // "MA" is the formula's name, not its id, and the lookup goes by id alone.
    se::FormulaDispatch::getInstance()->subscribeFormulaSync(request("MA"), &meta, &result);
    EXPECT_FALSE(meta || result);
    se::DataRequest::setIQuoteSub(nullptr);
    se::FormulaDispatch::getInstance()->subscribeFormulaSync(request("ma_id"), &meta, &result);
    EXPECT_FALSE(meta || result);
    se::DataRequest::setIQuoteSub(m_quotes);
    se::FormulaDispatch::getInstance()->subscribeFormulaSync(request("ma_id"), nullptr, &result);
    EXPECT_TRUE(result);
}

// The index tree lists each formula once by name and identifier, a formula added again replacing
// its node in place.
TEST_F(FormulaDispatchTest, IndexTreeListsTheFormulas) {
    // SetUp has already registered ma_id, so ema_id lands behind it, and the renamed ma_id keeps
    // the first place. The size of 2 holds only while no other test in the process registers a
    // further id.
    se::FormulaDispatch::getInstance()->addFormula({"EMA", "ema_id", {{"e", 4}}});
    se::FormulaDispatch::getInstance()->addFormula({"MA2", "ma_id", {{"ma1", 2}}});
    std::vector<std::shared_ptr<se::RPCIndexTree>> tree;
    kolm::queryIndexTree(tree);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0]->name, "MA2");
    EXPECT_EQ(tree[0]->id, "ma_id");
    EXPECT_EQ(tree[1]->name, "EMA");
    EXPECT_EQ(tree[1]->id, "ema_id");
}

TEST(IdGenerator, IdsAreFreshForEveryRun) {
    auto* generator = utils::CSingletonT<se::IdGenerator>::instance();
    const std::string first = generator->genId(0, "ma_id", "600000");
    const std::string second = generator->genId(0, "ma_id", "600000");
    // rfind from position 0 can match only at the start, which makes this a prefix test. The
    // number behind the prefix is left open, as the generator is shared by the process.
    EXPECT_EQ(first.rfind("0_ma_id_600000_", 0), 0u) << first;
    EXPECT_NE(first, second);
}

}  // namespace
