// The context's stock-connect data, top lists, listing dates and buy and sell volumes as the script
// calls them: the record each picks for the current bar, the dicts it builds, and the inputs it
// refuses, on the shared recording quote subscriber.
#include "cachedatatestaccess.h"
#include "corerecs/InstrumentDetail.h"
#include "enginetest.h"
#include "loadedstrategies.h"
#include "motorlib/StrDateTime.h"
#include "python/contextinfo.h"
#include "python/strategon.h"
#include "quoter/BuySellData.h"
#include "quoter/SgtHgtMoneyFlowInfoData.h"
#include "quoter/SgtHgtOwnShareStatistic.h"
#include "quoter/SgtHgtOwnSharesDetail.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/DateTime.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

// Stores reference records in a recording quote subscriber, sets the context's bars, and checks
// what script calls return for the current bar. Series lookups share one rule: the first record
// not before the bar's time, or the latest if none follows. SetUp turns on answering from stored
// records, loads the strategy and gives the test a stock code of its own, which keeps records in
// the process-wide cache apart. Most answers are compared as Python repr text, so key order and
// number types count too.
#define REFERENCE_DATA_TEST KD_ENGINE_SUITE(ContextReferenceData)

namespace {

using Texts = std::vector<std::string>;

// A day in milliseconds, used as the distance between bars and as the period in the keys of daily
// series.
constexpr int64_t kDayMs = 86400000;

int64_t day(int i) { return utils::timeToMilliseconds(20250106, 0) + i * kDayMs; }  // day(0) is a Monday

// Only time and amount vary, so the amount identifies the record a call picked. The other values
// are exact in binary and print in repr just as written.
std::shared_ptr<quoter::SgtHgtOwnShareStatistic> statistic(int64_t time, int64_t amount) {
    auto record = std::make_shared<quoter::SgtHgtOwnShareStatistic>(time);
    record->ownSharesAmount = amount;
    record->ownSharesMarketValue = 2.5;
    record->ownSharesRatio = 0.125;
    record->ownSharesNetBuy = -1.5;
    return record;
}

// A top-list row of size texts, text i being "t<i>".
std::vector<std::string> topListRow(size_t size) {
    // Numbered texts make each answer show the position it was read from; a row of 68 ends with
    // t67.
    std::vector<std::string> row;
    for (size_t i = 0; i < size; ++i) row.push_back("t" + std::to_string(i));
    return row;
}

int g_code = 0;  // the cache lives as long as the process: each test reads series of codes of its own

class REFERENCE_DATA_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        // Stored series are handed out only as answers to requests, so this has to be on before a
        // test asks for data.
        m_quotes->answerWithStored();
        m_strategy = m_strategies.load(testRunParam("reference_data"), kRaisedHelperSource, m_quotes);  // daily, on 600000.SH
        // Incremented before use, so the first test of the process works on R1 and no two tests
        // share a code.
        m_code = "R" + std::to_string(++g_code);
        // The default is Monday to Friday with Friday, day(4), current; tests that need another
        // bar call setBars again.
        setBars(5, 4);
    }

    // count daily bars from day(0) on, the current one at index current.
    void setBars(int count, int current) {
        // The current index is deliberately not checked against count, since the lookup test
        // passes indices such as 9 and -2.
        onWork([&] {
            se::ContextInfo& context = m_strategy->getContextInfo();
            // Old bars are dropped first, because the lookup test calls this once for every case.
            context.bar_timetags.clear();
            for (int i = 0; i < count; ++i) context.bar_timetags.push_back(day(i));
            // Must match the number of times just pushed, as the size is stored separately.
            context.time_tick_size.set(count);
            context.current_bar.set(current);
        });
    }

    template <class T>
    T eval(const std::string& expression) {
        return evalInScript<T>(*m_strategy, expression);
    }
    // Comparing repr text checks a whole nested answer at once, including the order of its keys
    // and whether a number is an integer or a float.
    std::string repr(const std::string& expression) { return eval<std::string>("repr(" + expression + ")"); }

    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
    std::string m_code;
};

TEST_F(REFERENCE_DATA_TEST, TheRecordOfTheCurrentBarIsTheFirstNotBeforeItsTime) {
    // Records on days 1 and 3 leave a gap before, between and after them, so each branch of the
    // lookup has a bar that reaches it.
    m_quotes->store({"SH", m_code, 2013, kDayMs}, {statistic(day(1), 1), statistic(day(3), 3)});
    // For example, {5, 2} puts the bar on day 2, and the first record not before it is that of day
    // 3, amount 3. {2, 9} is pulled back to bar 1, which is day 1, and finds amount 1.
    const struct {
        int bars, current;
        int64_t expectedAmount;
        const char* what;
    } cases[] = {
        {0, 0, 1, "no bars: the earliest record"},
        {5, 0, 1, "a bar before every record: the first record after it"},
        {5, 2, 3, "a bar between records: the next record"},
        {5, 3, 3, "a bar with a record of its time"},
        {5, 4, 3, "a bar later than every record: the latest"},
        {5, 9, 3, "past the bars: the last bar's time"},
        {5, -2, 1, "a negative bar: the first bar's time"},
        {2, 9, 1, "past the bars of two: the second bar's time, that of the first record"},
    };
    for (const auto& c : cases) {
        setBars(c.bars, c.current);
        // The answer is keyed by the record's time, which differs between cases, so the single
        // value is taken without naming its key.
        EXPECT_EQ(eval<int64_t>("list(C.get_hkt_statistics('" + m_code + ".SH').values())[0]['ownSharesAmount']"),
                  c.expectedAmount)
            << c.what;
    }
}

TEST_F(REFERENCE_DATA_TEST, HoldingStatisticsAreOneEntryKeyedByTheRecordTime) {
    // The market itself contains a dot. Splitting at the last dot would look for market X and find
    // nothing.
    m_quotes->store({"SH.X", m_code, 2013, kDayMs}, {statistic(day(2), 700)});
    // The key is the time of the record, day(2), although the current bar is day(4); the stock
    // code is given back as the script wrote it.
    const std::string expected = "{" + std::to_string(day(2)) + ": {'stockCode': '" + m_code +
                                 ".SH.X', 'ownSharesAmount': 700, 'ownSharesMarketValue': 2.5, "
                                 "'ownSharesRatio': 0.125, 'ownSharesNetBuy': -1.5}}";
    EXPECT_EQ(repr("C.get_hkt_statistics('" + m_code + ".SH.X')"), expected) << "split at the first dot";
    // No dot, an empty market, an empty code, and a market without records: all four give an empty
    // dict and no error.
    for (const std::string& text : {m_code, m_code + ".", "." + m_code, m_code + ".SZ"})
        EXPECT_EQ(repr("C.get_hkt_statistics('" + text + "')"), "{}") << text;
}

TEST_F(REFERENCE_DATA_TEST, HoldingDetailsNameTheCompanyAndUseTicks) {
    auto record = std::make_shared<quoter::SgtHgtOwnSharesDetail>(day(1));
    record->ownSharesCompany = "某券商";
    record->ownSharesAmount = 9;
    record->ownSharesMarketValue = 1.25;
    record->ownSharesRatio = 0.5;
    record->ownSharesNetBuy = 2.0;
    // The period in the key is 0, not a day, so a request for daily details would miss this
    // record.
    m_quotes->store({"SZ", m_code, 2014, 0}, {record});
    EXPECT_EQ(repr("C.get_hkt_details('" + m_code + ".SZ')"),
              "{" + std::to_string(day(1)) + ": {'stockCode': '" + m_code +
                  ".SZ', 'ownSharesCompany': '某券商', 'ownSharesAmount': 9, 'ownSharesMarketValue': 1.25, "
                  "'ownSharesRatio': 0.5, 'ownSharesNetBuy': 2.0}}");
    EXPECT_EQ(repr("C.get_hkt_details('" + m_code + "SZ')"), "{}");
}

TEST_F(REFERENCE_DATA_TEST, MoneyFlowOfDaysAndOnlyOfItsTwoPeriods) {
    // The pointers follow an order of their own, not that of the answer's keys. With the distinct
    // values 1 to 16, two fields swapped in the dict would show: hgtNorthNetInFlow is 5 yet comes
    // after the four sgt money entries.
    auto flow = std::make_shared<quoter::SgtHgtMoneyFlowInfoData>(day(3));
    int64_t* const amounts[] = {&flow->hgtNorthBuyMoney,  &flow->hgtNorthSellMoney,   &flow->hgtSouthBuyMoney,
                                &flow->hgtSouthSellMoney, &flow->hgtNorthNetInFlow,   &flow->hgtNorthBalanceByDay,
                                &flow->hgtSouthNetInFlow, &flow->hgtSouthBalanceByDay, &flow->sgtNorthBuyMoney,
                                &flow->sgtNorthSellMoney, &flow->sgtSouthBuyMoney,    &flow->sgtSouthSellMoney,
                                &flow->sgtNorthNetInFlow, &flow->sgtNorthBalanceByDay, &flow->sgtSouthNetInFlow,
                                &flow->sgtSouthBalanceByDay};
    for (int64_t i = 0; i < 16; ++i) *amounts[i] = i + 1;
    // Money flow belongs to no stock, so the context asks for this fixed market and code.
    m_quotes->store({"SGT", "FFFFFF", 3006, kDayMs}, {flow});
    // Makes the record's own day the current one.
    setBars(5, 3);
    EXPECT_EQ(repr("C.get_north_finance_change('1d')"),
              "{" + std::to_string(day(3)) +
                  ": {'hgtNorthBuyMoney': 1, 'hgtNorthSellMoney': 2, 'hgtSouthBuyMoney': 3, 'hgtSouthSellMoney': 4, "
                  "'sgtNorthBuyMoney': 9, 'sgtNorthSellMoney': 10, 'sgtSouthBuyMoney': 11, 'sgtSouthSellMoney': 12, "
                  "'hgtNorthNetInFlow': 5, 'hgtNorthBalanceByDay': 6, 'hgtSouthNetInFlow': 7, "
                  "'hgtSouthBalanceByDay': 8, 'sgtNorthNetInFlow': 13, 'sgtNorthBalanceByDay': 14, "
                  "'sgtSouthNetInFlow': 15, 'sgtSouthBalanceByDay': 16}}");
    // The period is accepted but has no series, whereas the periods below are refused with a
    // message. Both give an empty dict.
    EXPECT_EQ(repr("C.get_north_finance_change('1m')"), "{}") << "no minute records";

    // The notice ends with the current bar's time, day(3) as set above.
    const std::string notice = std::string("不支持此周期数据获取") + se::getStrDateTime(day(3)) + "\n";
    // The match is exact: 1D in capitals is refused like an unknown period.
    for (const char* period : {"5m", "1D", ""}) {
        // Messages pile up over the loop, so each round compares with the count it started from.
        const size_t before = m_strategies.messages().size();
        EXPECT_EQ(repr(std::string("C.get_north_finance_change('") + period + "')"), "{}") << period;
        const auto messages = m_strategies.messages();
        // Fatal, because the message is read with back() next.
        ASSERT_EQ(messages.size(), before + 1) << period;
        EXPECT_EQ(messages.back(), (LoadedStrategies::Lines::value_type{23, notice})) << period;
        EXPECT_EQ(m_strategies.output().back().second, notice) << period;
    }
}

TEST_F(REFERENCE_DATA_TEST, TopListRangesFollowCountOrStart) {
    std::map<int64_t, std::vector<std::string>> records;
    // One full row for each of the five bars, so the days in an answer show exactly which range
    // was asked for.
    for (int i = 0; i < 5; ++i) records[day(i)] = topListRow(68);
    m_quotes->storeTopList("SH", m_code, records);
    const std::string stocks = "['" + m_code + ".SH']";
    // With a count of 0 or more the range starts that many bars before the end's bar: an end of
    // 20250110 is bar 4, and 4 - 3 = 1 gives days 1 to 4. With -1 the start text counts, and 10:30
    // on the 8th already excludes that day's record at midnight.
    const struct {
        const char* start;
        const char* end;
        int count;
        std::vector<int64_t> days;
    } cases[] = {
        {"20250101", "20250110", 3, {1, 2, 3, 4}},  // three bars before day 4's bar, the start text unused
        {"20250101", "20250109", 1, {2, 3}},
        {"", "20250110", 4, {0, 1, 2, 3, 4}},        // before bar 1: from time 0
        {"", "20250107", 0, {1}},                     // the end's bar is bar 1
        {"20250108", "20250110", -1, {2, 3, 4}},
        {"20250108103000", "20250110", -1, {3, 4}},
        {"20250120", "20250110", -1, {0, 1, 2, 3, 4}},  // a start after the end: from 0
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        // Column 2 holds the record's time as text. The formatter takes seconds, hence the
        // division by 1000.
        for (const int64_t i : c.days) expected.push_back(utils::d8_secondToDateTimeString(day(static_cast<int>(i)) / 1000));
        EXPECT_EQ(eval<Texts>("C.get_longhubang(" + stocks + ", '" + c.start + "', '" + c.end + "', " +
                              std::to_string(c.count) + ")['" + m_code + ".SH'][2]"),
                  expected)
            << c.start << " " << c.end << " " << c.count;
    }
    // The end's bar is bar 0 and the count 0, so exactly one record is left and each column has
    // one text.
    const std::string first = "C.get_longhubang(" + stocks + ", '', '20250106', 0)['" + m_code + ".SH']";
    EXPECT_EQ(repr(first + "[0]"), "['" + m_code + ".SH']");
    // Columns 1 and 3 to 7 copy the texts of the same position; 0 and 2 are missing here because
    // they hold the stock code and the time.
    EXPECT_EQ(repr("[" + first + "[k] for k in (1, 3, 4, 5, 6, 7)]"),
              "[['t1'], ['t3'], ['t4'], ['t5'], ['t6'], ['t7']]");
}

TEST_F(REFERENCE_DATA_TEST, TopListGroupsGoToTheirSideAndPlace) {
    std::vector<std::string> gap = topListRow(68);
    // Groups of six texts start at text 8, buyer and seller in turn. Place 2's buyer is thus at 8
    // + 12 = 20 and its seller at 26. An empty first text drops that group, and the places of the
    // others stay as they were.
    gap[8 + 2 * 6] = "";  // buyer group of place 2
    // Five places of two groups end at 8 + 60 = 68. A row of 40 stops inside the seller group of
    // place 3, which starts at 38 and has only its first two texts.
    m_quotes->storeTopList("SZ", m_code, {{day(1), gap}, {day(2), topListRow(40)}});
    // Column 8 holds the buyers and 9 the sellers, with one table per record: [8][0] is the day
    // with the gap, [8][1] the short row. An empty start with count -1 takes in both.
    const std::string lists = "C.get_longhubang(['" + m_code + ".SZ'], '', '20250110', -1)['" + m_code + ".SZ']";
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"[8][0][6]", "[1, 3, 4, 5]"},
        {"[8][0][7]", "['B', 'B', 'B', 'B']"},
        {"[8][0][0]", "['t8', 't32', 't44', 't56']"},
        {"[9][0][6]", "[1, 2, 3, 4, 5]"},
        {"[9][0][5]", "['t19', 't31', 't43', 't55', 't67']"},
        {"[9][0][7]", "['S', 'S', 'S', 'S', 'S']"},
        // A record of 40 texts: what it holds, the missing texts empty.
        {"[8][1][6]", "[1, 2, 3]"},
        {"[8][1][0]", "['t8', 't20', 't32']"},
        {"[9][1][6]", "[1, 2, 3]"},
        {"[9][1][0]", "['t14', 't26', 't38']"},
        {"[9][1][2]", "['t16', 't28', '']"},
        {"[1]", "['t1', 't1']"},
    };
    // Within a table, [6] is the place, [7] the side letter, and the lower indices are texts of
    // the group: seller column 5 starts at 14 + 5 = 19.
    for (const auto& c : cases) EXPECT_EQ(repr(lists + c.expression), c.expected) << c.expression;
}

TEST_F(REFERENCE_DATA_TEST, TopListsOfStocksWithoutRecordsOrCode) {
    const std::string empty = "{0: [], 1: [], 2: [], 3: [], 4: [], 5: [], 6: [], 7: [], 8: [], 9: []}";
    // A stock with a market but no records keeps its key with ten empty lists, whereas texts
    // without a dot are left out of the answer altogether.
    EXPECT_EQ(repr("C.get_longhubang(['000009.SZ', '600000', 'SH'], '', '20250110', 3)"),
              "{'000009.SZ': " + empty + "}");
    EXPECT_EQ(repr("C.get_longhubang([], '', '20250110', 3)"), "{}");
    // The elements are cast to text one by one, and pybind11 turns a failed cast into a Python
    // RuntimeError.
    EXPECT_EQ(eval<std::string>("raised(C.get_longhubang, [5], '', '20250110', 3)"), "RuntimeError")
        << "the cast error of an element that is no text";
}

TEST_F(REFERENCE_DATA_TEST, HolderQueriesOfTheContextAreEmpty) {
    EXPECT_EQ(repr("C.get_top10_share_holder(['600000.SH'], 'flow_holder', '20250101', '20251231')"), "{}");
    EXPECT_EQ(repr("C.get_holder_number(['600000.SH'], '20250101', '20251231')"), "{}");
}

TEST_F(REFERENCE_DATA_TEST, ListingDateOfAStockOrOfTheOwnOne) {
    kdservice::CInstrumentDetail own;
    own.ExchangeID = "SH";
    own.InstrumentID = "600000";
    // Only the strategy's own instrument has a date, so any other stock has to give 0.
    own.OpenDate = 19991110;
    m_quotes->knowInstrument(own);
    EXPECT_EQ(eval<int>("C.get_open_date('')"), 19991110);
    // An incomplete code falls back to the context's own instrument, as the empty text does.
    EXPECT_EQ(eval<int>("C.get_open_date('600000.')"), 19991110);
    EXPECT_EQ(eval<int>("C.get_open_date('600000.SH')"), 19991110);
    EXPECT_EQ(eval<int>("C.get_open_date('000001.SZ')"), 0);
}

TEST_F(REFERENCE_DATA_TEST, BuyAndSellVolumesOfTheCurrentBar) {
    auto early = std::make_shared<quoter::BuySellData>(day(1));
    early->buyVolume = 11;
    early->sellVolume = 12;
    auto late = std::make_shared<quoter::BuySellData>(day(3));
    late->buyVolume = 3000000000;  // more than 32 bits hold
    late->sellVolume = 32;
    m_quotes->store({"SZ", m_code, 4002, kDayMs}, {early, late});
    // Bar 1 has a record of its own time.
    setBars(5, 1);
    EXPECT_EQ(eval<int64_t>("C.get_bvol('" + m_code + ".SZ')"), 11);
    EXPECT_EQ(eval<int64_t>("C.get_svol('" + m_code + ".SZ')"), 12);
    // Bar 2 lies between the records, so both calls move on to that of day 3.
    setBars(5, 2);
    EXPECT_EQ(eval<int64_t>("C.get_bvol('" + m_code + ".SZ')"), 3000000000);
    EXPECT_EQ(eval<int64_t>("C.get_svol('" + m_code + ".SZ')"), 32);
}

TEST_F(REFERENCE_DATA_TEST, BuyAndSellVolumesOfATickStrategyAreOfDays) {
    // A period of 0 makes this a tick strategy, the one case where the bar's own period cannot
    // serve as the period of the request.
    onWork([&] { m_strategy->getContextInfo().period_ms = 0; });
    // Loading may already have subscribed to something, so the new request is found by its
    // position after the earlier ones.
    const size_t before = m_quotes->subscriptionCount();
    EXPECT_EQ(eval<int64_t>("C.get_bvol('" + m_code + ".SH')"), 0);
    // Fatal, since the subscription at index before is read next.
    ASSERT_EQ(m_quotes->subscriptionCount(), before + 1);
    // The request asks for the daily series, not for period 0. The answer is 0 simply because
    // nothing is stored.
    EXPECT_EQ(m_quotes->subscription(before).request->m_meta, (quoter::TSMetaInfo{"SH", m_code, 4002, kDayMs}));
    EXPECT_EQ(eval<int64_t>("C.get_svol('" + m_code + ".SH')"), 0);
}

TEST_F(REFERENCE_DATA_TEST, RefusedRequestsGiveEmptyAnswers) {
    // Records the cache holds without a subscription are not read once the request fails.
    auto volumes = std::make_shared<quoter::BuySellData>(day(1));
    volumes->buyVolume = 5;
    // Written straight into the cache, past the subscriber. With day(4) current this record would
    // be the latest and give 5 if the cache were read.
    se::PythonCacheDataTestAccess::storeSeries({"SH", m_code, 4002, kDayMs}, {volumes});
    se::PythonCacheDataTestAccess::storeSeries({"SH", m_code, 2013, kDayMs}, {statistic(day(1), 1)});
    // From here on each request is answered with the error -5, and the calls must stop there with
    // 0 or an empty dict.
    m_quotes->refuseWith(-5);
    EXPECT_EQ(eval<int64_t>("C.get_bvol('" + m_code + ".SH')"), 0);
    EXPECT_EQ(repr("C.get_hkt_statistics('" + m_code + ".SH')"), "{}");
    m_quotes->stopRefusing();
}

}  // namespace
