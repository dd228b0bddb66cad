// The context's drawings, its instrument, product, sector and industry questions, its scorings of
// stocks, its suspension test and its turnover rates, as the script calls them, on the shared
// recording quote subscriber.
#include "corerecs/InstrumentDetail.h"
#include "enginetest.h"
#include "loadedstrategies.h"
#include "motorlib/FormulaEnv.h"
#include "motorlib/FormulaManager.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/DateTime.h"
#include "utils/FileHelper.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

// Evaluates Python expressions against the context C of a loaded script strategy and compares the
// answers with what the test put in place. SetUp gives each test a fresh recording subscriber and
// a strategy loaded on it. A test then places bars and quote records, runs calls through eval or
// exec, and checks the answer, the context's stored series or the queries the subscriber recorded.
// Changes to the context go through onWork. The product helper, the type table, the quote mode and
// the files under ../datadir outlive a test, so whatever changes them has to undo it.
#define CONTEXT_QUERIES_TEST KD_ENGINE_SUITE(ContextQueries)

namespace {

using Texts = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// 24 * 3600 * 1000 milliseconds. It is both the step between the daily bars and the period in the
// key of a stored daily series, so the two have to agree.
constexpr int64_t kDayMs = 86400000;

// Gives the start of a date written as 20250107, in milliseconds. Bars, stored records and
// expected query times all come from here, so they can be compared for exact equality.
int64_t at(int date) { return utils::timeToMilliseconds(date, 0); }

// Fills in only what identifies the record and its name. Volumes, prices and catalog values keep
// their defaults until a test sets them.
kdservice::CInstrumentDetail instrument(const std::string& market, const std::string& code, const std::string& name) {
    kdservice::CInstrumentDetail record;
    record.ExchangeID = market;
    record.InstrumentID = code;
    record.InstrumentName = name;
    return record;
}

// Sets the volume alone, since the suspension tests tell a halted day (0) from a traded one (100)
// by it.
std::shared_ptr<quoter::KLineData> dailyBar(int64_t time, int64_t volume) {
    auto bar = std::make_shared<quoter::KLineData>(time);
    bar->volume = volume;
    return bar;
}

// A product helper with one share count, initial share count and asset value for every product.
class FixedProducts : public se::ProductHelper {
public:
    FixedProducts(double share, double initShare) : m_share(share), m_initShare(initShare) {}
    // Leaves the result map as it was passed in.
    void getGroupResults(const std::string&, std::map<int64_t, std::shared_ptr<se::RPCGroupResult>>&) override {}
    std::map<std::string, std::string> getProductList() override {
        // The endings are what matters: the sector test expects P1 and P4 for one product list and
        // P2 for the other. P3_1_1 and P5 belong to neither, having one part too many and one too
        // few.
        return {{"P1_1", ""}, {"P2_2", ""}, {"P3_1_1", ""}, {"P4_1", ""}, {"P5", ""}};
    }
    double getProductShare(const std::string&, int64_t) override { return m_share; }
    double getProductInitShare(const std::string&) override { return m_initShare; }
    // Hands back the time it was asked for, so a test can read off which bar's time the context
    // passed on.
    double getProductAssetValue(const std::string&, int64_t time) override { return static_cast<double>(time); }

private:
    double m_share, m_initShare;
};

// Each test gets its own instance, hence its own subscriber and strategy; the engine below them is
// started once and shared.
class CONTEXT_QUERIES_TEST : public ::testing::Test {
protected:
    // A failed start is fatal here, because no test in the suite can load a strategy without the
    // engine.
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        m_strategy = m_strategies.load(testRunParam("context_queries"), kRaisedHelperSource, m_quotes);  // on 600000.SH
    }
    void TearDown() override {
        // The helper is a static, so one left behind would answer in later tests that expect none.
        se::FormulaEnv::s_productHelper.reset();
        // With an error code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all("../datadir", ignored);
    }

    // count daily bars from 2025-01-06 on, the current one at index current.
    void setBars(int count, int current) {
        // A current index equal to count is allowed and means one past the last bar; setBars(4, 4)
        // uses this. A count of 0 leaves no bars at all.
        onWork([&] {
            se::ContextInfo& context = m_strategy->getContextInfo();
            // Clearing first lets a test call setBars again and get exactly the new bars, not the
            // old ones with more appended.
            context.bar_timetags.clear();
            // Index 0 is 2025-01-06, index 1 is 2025-01-07 and so on by calendar day. The dates in
            // the expectations rely on this mapping.
            for (int i = 0; i < count; ++i) context.bar_timetags.push_back(at(20250106) + i * kDayMs);
            // The size is kept apart from the vector, so both must be set to the same count.
            context.time_tick_size.set(count);
            context.current_bar.set(current);
        });
    }

    template <class T>
    T eval(const std::string& expression) {
        // The Python result is converted to T, so the choice of T is part of a check: a list of
        // texts, for example, has to convert to Texts.
        return evalInScript<T>(*m_strategy, expression);
    }
    // Names assigned here stay visible to a later eval, which is how the result r of the scale
    // test is read in several steps.
    void exec(const std::string& statements) { execInScript(*m_strategy, statements); }

    static void writeFile(const std::string& path, const std::string& text) {
        // The nested market folders must exist before the write.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // An ASSERT leaves only the function it stands in, so a failed write is reported as a
        // failure but the calling test goes on.
        ASSERT_TRUE(utils::FileHelper::write(path, text));
    }

    // Members are destroyed in reverse order, so the strategy pointer and the loaded strategies go
    // before the fixture's hold on the subscriber.
    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
};

// A drawing is stored under its kind joined with its group number, as in drawtext1, with separate
// maps for style, condition, main value and further lines.
TEST_F(CONTEXT_QUERIES_TEST, DrawingsKeepTheirKeysStylesAndFurtherLines) {
    EXPECT_TRUE(eval<bool>("C.is_new_bar() is True and C.is_last_bar() is False")) << "a fresh context";
    setBars(10, 3);
    // One drawing of each kind, all on bar 3. The last argument is the group number that ends the
    // key, and the first is the condition, which is stored as 1.0 or 0.0.
    exec("C.draw_text(True, 1.5, 'up', 1)\n"
         "C.draw_vertline(False, 10.0, 11.0, 'red', 2)\n"
         "C.draw_icon(True, 9.5, 2.0, 3)\n"
         "C.draw_number(True, 10.2, 7.0, 2.0, 4)\n");
    // The reference is kept for the whole test, so the later block sees what the second
    // draw_number adds.
    const se::ContextInfo& context = m_strategy->getContextInfo();
    const int64_t bar3 = context.bar_timetags[3];
    onWork([&] {
        EXPECT_EQ(context.series_styles, (std::map<std::string, int>{
                                             {"drawtext1", 13}, {"vertline2", 19}, {"drawicon3", 26}, {"drawnumber4", 28}}));
        EXPECT_EQ(context.series_texts.at("drawtext1"), (std::map<int64_t, std::string>{{bar3, "up"}}));
        // A false condition does not suppress the drawing; it is stored as 0.0 on its bar.
        EXPECT_EQ(context.series_conditions.at("vertline2").at(bar3), 0.0);
        EXPECT_EQ(context.series_values.at("drawicon3").at(bar3), 2.0);
        EXPECT_EQ(context.series_extra_values.at("drawicon3").at(0).at(bar3), 9.5);
        EXPECT_EQ(context.series_values.at("drawnumber4").at(bar3), 2.0) << "the precision is the main value";
        // Only the line was drawn with a colour text, 'red', and the flag records that one was
        // given.
        EXPECT_TRUE(context.series_color_given.at("vertline2"));
        EXPECT_FALSE(context.series_color_given.at("drawnumber4"));
        const auto& lines = context.series_extra_values.at("drawnumber4");
        // Fatal, because lines[0] and lines[1] are indexed below.
        ASSERT_EQ(lines.size(), 2u);
        const double values[] = {10.2, 7.0};
        for (size_t j = 0; j < 2; ++j) {
            // Creating a line fills bars 1 to 9 with NaN and then sets the current bar, so ten
            // bars give nine entries.
            EXPECT_EQ(lines[j].count(context.bar_timetags[0]), 0u) << "bar 0 has no entry, line " << j;
            EXPECT_EQ(lines[j].size(), 9u);
            for (size_t bar = 1; bar < 10; ++bar) {
                const double value = lines[j].at(context.bar_timetags[bar]);
                // NaN is unequal even to itself, so the filler needs isnan and cannot go through
                // EXPECT_EQ.
                if (bar == 3)
                    EXPECT_EQ(value, values[j]);
                else
                    EXPECT_TRUE(std::isnan(value)) << "line " << j << " bar " << bar;
            }
        }
    });
    // A later drawing fills its bar in the existing lines.
    onWork([&] { m_strategy->getContextInfo().current_bar.set(5); });
    exec("C.draw_number(False, 3.0, 4.0, 1.0, 4)");
    onWork([&] {
        EXPECT_EQ(context.series_extra_values.at("drawnumber4")[1].at(context.bar_timetags[5]), 4.0);
        EXPECT_EQ(context.series_conditions.at("drawnumber4").at(context.bar_timetags[5]), 0.0);
    });
}

TEST_F(CONTEXT_QUERIES_TEST, DrawingsOutsideTheBarsStoreNothing) {
    // Four bars have the indices 0 to 3, so the current index 4 has no time to store a drawing
    // under.
    setBars(4, 4);
    exec("C.draw_text(True, 1.0, 'x', 7)\nC.draw_number(True, 1.0, 2.0, 3.0, 7)\nC.draw_icon(True, 1.0, 2.0, 7)");
    onWork([&] {
        const se::ContextInfo& context = m_strategy->getContextInfo();
        // Counting the keys shows that not even an empty series was created; at() would throw on a
        // missing key.
        EXPECT_EQ(context.series_texts.count("drawtext7"), 0u);
        EXPECT_EQ(context.series_values.count("drawtext7"), 0u);
        EXPECT_EQ(context.series_conditions.count("drawtext7"), 0u);
        EXPECT_EQ(context.series_conditions.count("drawnumber7"), 0u);
        EXPECT_EQ(context.series_extra_values.count("drawicon7"), 0u);
    });
}

// The marks contain one another: S*ST holds *ST, and SST holds ST. Each name must therefore get
// the number of its longest mark, 4 down to 1, and a name without a mark gets 0.
TEST_F(CONTEXT_QUERIES_TEST, StockTypeFollowsTheSpecialTreatmentMarks) {
    const std::pair<const char*, int> cases[] = {{"S*ST前锋", 4}, {"*ST金泰", 3}, {"SST华新", 2}, {"ST明科", 1},
                                                 {"浦发银行", 0},  {"", 0}};
    for (const auto& c : cases) {
        // Knowing the same market and code again replaces the earlier name, so one code serves all
        // cases.
        m_quotes->knowInstrument(instrument("SH", "600001", c.first));
        EXPECT_EQ(eval<int>("C.get_stock_type('600001.SH')"), c.second) << c.first;
    }
    // A bare code is classified through the market that holds it; get_stock_name wants the market.
    m_quotes->placeCode("600001", "SH");
    // The loop's last case left the name empty, so 0 is the right answer until *ST金泰 is stored
    // below.
    EXPECT_EQ(eval<int>("C.get_stock_type('600001')"), 0);
    m_quotes->knowInstrument(instrument("SH", "600001", "*ST金泰"));
    EXPECT_EQ(eval<int>("C.get_stock_type('600001')"), 3);
    EXPECT_EQ(eval<std::string>("C.get_stock_name('600001')"), "");
    EXPECT_EQ(eval<std::string>("C.get_stock_name('600001.SH')"), "*ST金泰");
    m_quotes->knowInstrument(instrument("SH", "600000", "浦发银行"));
    EXPECT_EQ(eval<std::string>("C.get_stock_name('')"), "浦发银行") << "the context's own instrument";
}

TEST_F(CONTEXT_QUERIES_TEST, InstrumentTypesAndFacts) {
    // One instance serves the whole process, so the table parsed for these checks must not stay in
    // force for later tests.
    auto& types = *utils::CSingletonT<kdservice::StockTypeCenter>::instance();
    ASSERT_TRUE(types.parse("market SH 0\nstock 100036 SH 5100##\nstock 100003 SH 600###\n").isSuccess());
    // 510050 fits the row 5100## and 600000 fits 600###. The bare 510050 on the next line is no
    // fund, since the rows apply to a market.
    EXPECT_TRUE(eval<bool>("C.is_fund('510050.SH') and not C.is_stock('510050.SH')"));
    EXPECT_TRUE(eval<bool>("C.is_stock('600000.SH') and not C.is_fund('600000.SH') and not C.is_fund('510050')"));
    // Neither contract has a row in the table, so being a future does not depend on it.
    EXPECT_TRUE(eval<bool>("C.is_future('IF2603.IF') and C.is_future('rb2605.SF') and not C.is_future('600000.SH')"));
    ASSERT_TRUE(types.parse("").isSuccess());

    kdservice::CInstrumentDetail future = instrument("SF", "rb2605", "螺纹钢2605");
    // The multiplier is read back from the entry 2001 and the expiry date from 2033, as the
    // answers 10 and 20260515 below show.
    future.setCatalogInt(2001, 10);
    future.setCatalogInt(2033, 20260515);
    m_quotes->knowInstrument(future);
    EXPECT_EQ(eval<int>("C.get_contract_multiplier('')"), 1) << "the own instrument is unknown";
    EXPECT_EQ(eval<int>("C.get_contract_multiplier('rb2605.SF')"), 10);
    EXPECT_EQ(eval<int>("C.get_contract_multiplier('xx.ZZ')"), 1);
    EXPECT_EQ(eval<int>("C.get_contract_expire_date('rb2605.SF')"), 20260515);
    // Without a dot the whole text is used as market and as code, so the lookup misses and gives
    // 0. The recorded query on the next line shows the pair.
    EXPECT_EQ(eval<int>("C.get_contract_expire_date('rb2605')"), 0);
    EXPECT_EQ(m_quotes->instrumentQueries().back(), (std::pair<std::string, std::string>{"rb2605", "rb2605"}));

    // 000001.SH: floating shares try the market of the bare code first, total shares the written one.
    kdservice::CInstrumentDetail index = instrument("SH", "000001", "上证指数");
    // The two instruments share a code and hold different numbers, so each answer tells which
    // market was asked.
    index.FloatVolume = 5;
    index.TotalVolume = 6;
    kdservice::CInstrumentDetail bank = instrument("SZ", "000001", "平安银行");
    // The fraction shows that share counts are cut, not rounded: 1940591.9 becomes 1940591.
    bank.FloatVolume = 1940591.9;
    bank.TotalVolume = 1940592.0;
    bank.PreClose = 11.5;
    m_quotes->knowInstrument(index);
    m_quotes->knowInstrument(bank);
    m_quotes->placeCode("000001", "SZ");
    // The bare code was placed in SZ, so the bank's floating shares win although SH is written.
    // The total shares on the next line follow SH and give 6.
    EXPECT_EQ(eval<int64_t>("C.get_float_caps('000001.SH')"), 1940591);
    EXPECT_EQ(eval<int64_t>("C.get_total_share('000001.SH')"), 6);
    EXPECT_EQ(eval<int64_t>("C.get_total_share('000001')"), 1940592);
    EXPECT_EQ(eval<double>("C.get_last_close('000001.SZ')"), 11.5);
    // The last close does not look up a market for a bare code, unlike the total shares two lines
    // above.
    EXPECT_EQ(eval<double>("C.get_last_close('000001')"), 0.0);
    // The answer equals the stored FloatVolume, cut to an integer.
    EXPECT_EQ(eval<int64_t>("C.get_last_volume('000001.SZ')"), 1940591);
    EXPECT_EQ(eval<std::string>("C.get_main_contract('rb.')"), "600000") << "the context's own instrument";
}

TEST_F(CONTEXT_QUERIES_TEST, SettingsIndexWeightsAndRates) {
    exec("C.set_slippage(5, 0.02)");
    // The type 5 comes back unchanged next to the value.
    EXPECT_TRUE(eval<bool>("C.get_slippage() == {'slippage_type': 5, 'slippage': 0.02}"));
    // Listing a dict gives its keys in insertion order, so this fixes the order as well as the
    // names.
    EXPECT_EQ(eval<Texts>("list(C.get_commission())"),
              (Texts{"commission_type", "open_tax", "close_tax", "open_commission", "close_commission",
                     "close_tdaycommission", "min_commission", "margin_ratio"}));

    // The source keys weights by market followed by code, whereas the script writes the code
    // first. The call below also gives the market in lower case, so the context has to swap the
    // parts and raise the case.
    m_quotes->storeIndexWeight("SH000300", "SH600000", 0.52);
    EXPECT_EQ(eval<double>("C.get_weight_in_index('000300.SH', '600000.sh')"), 0.52);
    EXPECT_EQ(eval<double>("C.get_weight_in_index('000300.SH', '600000')"), 0.0);
    // Only the first call left a query: a stock without a market is answered with 0.0 before the
    // source is asked.
    EXPECT_EQ(m_quotes->indexWeightQueries(), (Pairs{{"SH000300", "SH600000"}}));

    // Bar 2 is 2025-01-08, the date -1 resolves to below.
    setBars(5, 2);
    m_quotes->storeRate("CGB10Y", 0.0175);
    EXPECT_EQ(eval<double>("C.get_risk_free_rate(-1)"), 0.0175);
    // Indices outside the bars are clamped: -2 asks for the first bar, 2025-01-06, and 99 for the
    // last, 2025-01-10.
    exec("C.get_risk_free_rate(-2)\nC.get_risk_free_rate(99)");
    EXPECT_EQ(m_quotes->rateQueries(), (std::vector<std::pair<std::string, int64_t>>{
                                           {"CGB10Y", at(20250108)}, {"CGB10Y", at(20250106)}, {"CGB10Y", at(20250110)}}));
    // A date before the first bar gives index 0 and one after the last gives 4, so the answer is a
    // valid index in each case.
    const std::pair<const char*, int> locations[] = {{"20250101", 0}, {"20250107", 1}, {"20250301", 4}};
    for (const auto& c : locations)
        EXPECT_EQ(eval<int>(std::string("C.get_date_location('") + c.first + "')"), c.second) << c.first;
}

TEST_F(CONTEXT_QUERIES_TEST, ProductsAndBackTest) {
    EXPECT_EQ(eval<double>("C.get_product_init_share('P1')"), 500000000.0) << "no product helper";
    EXPECT_EQ(eval<double>("C.get_product_share('P1')"), 0.0);
    EXPECT_EQ(eval<Texts>("C.get_stock_list_in_sector('投中产品分析', 0)"), Texts{});
    // Two thresholds meet here. The initial share 0.00005 is under 0.0001, so asking for it gives
    // the default of 500000000, yet a product share of 0.0 falls back to the raw 0.00005.
    se::FormulaEnv::s_productHelper = std::make_shared<FixedProducts>(0.0, 0.00005);
    EXPECT_EQ(eval<double>("C.get_product_init_share('P1')"), 500000000.0) << "an answer below 0.0001";
    EXPECT_EQ(eval<double>("C.get_product_share('P1')"), 0.00005) << "no share: the initial share";
    EXPECT_EQ(eval<Texts>("C.get_stock_list_in_sector('投中产品分析', 0)"), (Texts{"P1", "P4"}));
    EXPECT_EQ(eval<Texts>("C.get_stock_list_in_sector('投前产品分析', 0)"), (Texts{"P2"}));
    se::FormulaEnv::s_productHelper = std::make_shared<FixedProducts>(7.0, 3.0);
    setBars(3, 1);
    EXPECT_EQ(eval<double>("C.get_product_share('P1', 0)"), 7.0);
    // With no index given the current bar is used, here bar 1, and the helper returns the time it
    // received.
    EXPECT_EQ(eval<double>("C.get_product_asset_value('P1')"), static_cast<double>(at(20250107)));
    EXPECT_EQ(eval<double>("C.get_product_init_share('P1')"), 3.0);
    EXPECT_TRUE(eval<bool>("C.get_net_value(3) == 1.0 and C.get_back_test_index() == {}"));
    // The number 5 among the stock texts must not raise; the call returns None whatever the list
    // holds here.
    EXPECT_TRUE(eval<bool>("C.create_sector('s', ['600000.SH', 5]) is None"));
}

TEST_F(CONTEXT_QUERIES_TEST, SectorsAndIndustries) {
    // Stored out of order on purpose, so that a sorted answer can be told from an untouched one.
    m_quotes->storeSector("深市样本", {"000003.SZ", "000001.SZ", "000002.SZ"});
    // Time 0 keeps the source's order. A real date, as in the next check, gives the same stocks
    // sorted.
    EXPECT_EQ(eval<Texts>("C.get_stock_list_in_sector('深市样本', 0)"), (Texts{"000003.SZ", "000001.SZ", "000002.SZ"}));
    EXPECT_EQ(eval<Texts>("C.get_stock_list_in_sector('深市样本', 20250101)"),
              (Texts{"000001.SZ", "000002.SZ", "000003.SZ"}));
    EXPECT_EQ(eval<Texts>("C.get_sector('深市样本', -4)"), (Texts{"000001.SZ", "000002.SZ", "000003.SZ"}));
    // The -4 of the script does not reach the source, which is asked with time 0.
    EXPECT_EQ(m_quotes->sectorQueries().back(), (std::pair<std::string, int64_t>{"深市样本", 0}));
    // Industry members are stored with the market in front and come back as code, dot, market.
    m_quotes->storeIndustry("银行", {"SZ000001", "SH600000"});
    EXPECT_EQ(eval<Texts>("C.get_industry('银行', 0)"), (Texts{"000001.SZ", "600000.SH"}));
    // A time other than 0 gives an empty list even for an industry that is stored.
    EXPECT_EQ(eval<Texts>("C.get_industry('银行', 5)"), Texts{});
    EXPECT_EQ(eval<Texts>("C.get_industry('保险', 0)"), Texts{});
}

TEST_F(CONTEXT_QUERIES_TEST, ScaleClassesAndPicks) {
    // Four stocks come back spread over six places. The empty texts at places 3 and 5 keep the
    // positions of the others meaningful.
    exec("r = C.get_scale_and_stock(100, [5, 6, 20, 69], ['a', 'b', 'c', 'd'])");
    EXPECT_EQ(eval<std::vector<double>>("r['scaleScore']"), (std::vector<double>{6, 20}));
    EXPECT_EQ(eval<Texts>("r['stock']"), (Texts{"a", "b", "c", "", "d", ""}));
    // A scale that is not finite gives an empty dict instead of scores.
    EXPECT_TRUE(eval<bool>("C.get_scale_and_stock(float('nan'), [1], ['a']) == {}"));
    EXPECT_TRUE(eval<bool>("C.get_scale_and_stock(float('inf'), [1], ['a']) == {}"));
    // Two values but only one stock: the missing partner raises instead of being skipped.
    EXPECT_EQ(eval<std::string>("raised(C.get_scale_and_stock, 100, [1, 2], ['a'])"), "IndexError");
}

TEST_F(CONTEXT_QUERIES_TEST, RanksScoreAgainstTheAShareMarket) {
    // The ranking reads its history from these files, where each code is followed by four numbers:
    // 1 throughout for 600000 and 50 throughout for 000001.
    writeFile("../datadir/sollen/annTimeList.txt", "100,");
    writeFile("../datadir/sollen/historyAveGrowthRate.txt", "600000,1,1,1,1,000001,50,50,50,50,\n");
    writeFile("../datadir/sollen/update", "");
    const std::string call = "C.get_scale_and_rank(['600000', '000001', '999999'])";
    setBars(3, 0);
    EXPECT_TRUE(eval<bool>(call + " == [0, 0, 0] and type(" + call + "[0]) is int")) << "no A-shares";
    // None of the 100 members is a code asked for, so only the size of the list can count. Against
    // 100 stocks, rank 1 scores 99.0 and rank 50 scores 50.0; 999999 has no history and gets 0.
    m_quotes->storeSector("沪深A股", std::vector<std::string>(100, "x"));
    EXPECT_TRUE(eval<bool>(call + " == [99.0, 50.0, 0]")) << eval<std::string>("repr(" + call + ")");
    // A computed score is a float while the placeholder is the integer 0. Since 0 == 0.0 in
    // Python, only the type tells them apart.
    EXPECT_TRUE(eval<bool>("[type(s) for s in " + call + "] == [float, float, int]"));
    // The sector and the files are still in place, so the missing bars alone bring the zeros back.
    setBars(0, 0);
    EXPECT_TRUE(eval<bool>(call + " == [0, 0, 0]")) << "no bars";
}

TEST_F(CONTEXT_QUERIES_TEST, SuspensionByDailyBarsTicksAndStatus) {
    // Without bars the real-time test decides at once.
    exec("C.is_suspended_stock('H30009.CSI', 0)");
    EXPECT_EQ(m_quotes->instrumentQueries(), (Pairs{{"SF", "H30009.CSI"}, {"SF", "H30009.CSI"}}))
        << "its latest tick, then its instrument";
    // The current bar is now 2025-01-07, and no trading day is set yet, so the daily bars decide.
    setBars(3, 1);
    const int64_t day = at(20250107);
    // The daily bars the quote source holds, as a host's history: none of them reached the cache.
    m_quotes->store({"SZ", "000002", 3001, kDayMs}, {dailyBar(day, 0)});
    m_quotes->store({"SZ", "000003", 3001, kDayMs}, {dailyBar(day - kDayMs, 0), dailyBar(day, 100)});
    // Its last bar is one day old. A day without a bar counts as suspended, just as a bar without
    // volume does.
    m_quotes->store({"SZ", "000004", 3001, kDayMs}, {dailyBar(day - kDayMs, 100)});
    // Kept under another code than the one written: found by market and code.
    m_quotes->mapCode("000008", "000009");
    m_quotes->store({"SZ", "000009", 3001, kDayMs}, {dailyBar(day, 100)});
    // In order: zero volume on the day, volume on the day, a bar only for the day before, no bars
    // at all, and bars found through the mapped code.
    const std::pair<const char*, bool> cases[] = {{"000002.SZ", true},
                                                  {"000003.SZ", false},
                                                  {"000004.SZ", true},
                                                  {"000005.SZ", true},
                                                  {"000008.SZ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(eval<bool>(std::string("C.is_suspended_stock('") + c.first + "', 0)"), c.second) << c.first;

    // Today's trading day: the latest tick's openInt tells, then the instrument's status.
    m_quotes->setCurrentTradingDay("SZ", day);
    m_quotes->setTradingDates("SZ", {day - kDayMs, day});
    kdservice::CInstrumentDetail halted = instrument("SZ", "000003", "万科");
    // A status of 1 means suspended here. 000003 traded 100 on its daily bar, so a true answer
    // below can only come from the status.
    halted.setCatalogInt(2034, 1);
    m_quotes->knowInstrument(halted);
    EXPECT_TRUE(eval<bool>("C.is_suspended_stock('000003.SZ', 0)")) << "no tick: the status";
    auto tick = std::make_shared<quoter::QuoterAllData>(day + 3600000);
    // 2 means trading and overrides the status, which still says suspended; 1 agrees with it.
    tick->openInt = 2;
    m_quotes->storeLatestQuote("SZ", "000003", tick);
    EXPECT_FALSE(eval<bool>("C.is_suspended_stock('000003.SZ', 0)"));
    // The tick already stored is changed in place, and the next answer follows it.
    tick->openInt = 1;
    EXPECT_TRUE(eval<bool>("C.is_suspended_stock('000003.SZ', 0)"));
    utils::CSingletonT<se::FormulaManager>::instance()->setKestroQuoteMode(true);
    tick->openInt = 2;
    // The answer is taken before the mode is switched back and checked afterwards, because the
    // manager is shared by the process.
    const bool statusOnly = eval<bool>("C.is_suspended_stock('000003.SZ', 0)");
    utils::CSingletonT<se::FormulaManager>::instance()->setKestroQuoteMode(false);
    EXPECT_TRUE(statusOnly) << "in the quote mode only the status decides";

    setBars(3, 3);
    // The same stock was suspended with bar 1 current, so false here comes from the index 3 having
    // no bar.
    EXPECT_FALSE(eval<bool>("C.is_suspended_stock('000002.SZ', 0)")) << "past the last bar";
}

// A minute bar's time equals no daily bar's time, so the day it belongs to must be found among the
// market's trading dates first.
TEST_F(CONTEXT_QUERIES_TEST, IntradayBarsLookUpTheirTradingDay) {
    const int64_t day = at(20250107);
    onWork([&] {
        se::ContextInfo& context = m_strategy->getContextInfo();
        // One minute, so the context is no longer that of a daily strategy.
        context.period_ms = 60000;
        context.bar_timetags = {day + 10 * 3600000 + 30 * 60000};  // 10:30
        context.time_tick_size.set(1);
        context.current_bar.set(0);
    });
    m_quotes->store({"SZ", "000006", 3001, kDayMs}, {dailyBar(day, 0)});
    m_quotes->store({"SZ", "000007", 3001, kDayMs}, {dailyBar(day, 100)});
    // 000006 has no volume that day, but without dates the day cannot be found and the answer
    // stays false.
    EXPECT_FALSE(eval<bool>("C.is_suspended_stock('000006.SZ', 0)")) << "no trading dates";
    m_quotes->setTradingDates("SZ", {day - kDayMs, day, day + kDayMs});
    EXPECT_TRUE(eval<bool>("C.is_suspended_stock('000006.SZ', 0)"));
    EXPECT_FALSE(eval<bool>("C.is_suspended_stock('000007.SZ', 0)"));
}

TEST_F(CONTEXT_QUERIES_TEST, TurnoverRatesStayPerCode) {
    // One file per market and code, made of time:rate entries each closed by a comma. The times
    // must equal bar times exactly to be found.
    writeFile("../datadir/TURN/SH/600000.DAT", std::to_string(at(20250106)) + ":0.35," + std::to_string(at(20250107)) + ":0.42,");
    writeFile("../datadir/TURN/SZ/000001.DAT", std::to_string(at(20250107)) + ":1.5,");
    writeFile("../datadir/secret.DAT", std::to_string(at(20250106)) + ":9,");
    setBars(3, 0);
    // The empty text means the context's own 600000.SH, so both calls read the same file and give
    // the rate of bar 0.
    EXPECT_EQ(eval<std::vector<double>>("[C.get_turn_over_rate(''), C.get_turn_over_rate('600000.SH')]"),
              (std::vector<double>{0.35, 0.35}));
    // The SZ file has no entry for 2025-01-06. Comparing the text is needed because NaN equals
    // nothing in Python either.
    EXPECT_TRUE(eval<bool>("str(C.get_turn_over_rate('000001.SZ')) == 'nan'")) << "B never gets A's rates";
    onWork([&] { m_strategy->getContextInfo().current_bar.set(1); });
    EXPECT_EQ(eval<double>("C.get_turn_over_rate('000001.SZ')"), 1.5);
    EXPECT_EQ(eval<double>("C.get_turn_over_rate('000001.SZ')"), 1.5) << "a read keeps its entry";
    m_quotes->placeCode("000001", "SZ");
    // A bare code reaches the same file through the market it was placed in.
    EXPECT_EQ(eval<double>("C.get_turn_over_rate('000001')"), 1.5);
    onWork([&] { m_strategy->getContextInfo().current_bar.set(2); });
    // The C++ literal leaves two backslashes, which Python reads as one, so the call receives
    // x.S\H. For 000001.SZ the answer is NaN because bar 2 is 2025-01-08 and its file ends a day
    // earlier.
    for (const char* code : {"000001.SZ", "secret..", "../secret.SH", "x.S\\\\H", "999999"})
        EXPECT_TRUE(eval<bool>(std::string("str(C.get_turn_over_rate('") + code + "')) == 'nan'")) << code;
}

TEST_F(CONTEXT_QUERIES_TEST, WithoutQuoteSubscriberTheAnswersAreNeutral) {
    // Bars are present, so a neutral answer cannot be put down to their absence.
    setBars(3, 1);
    onWork([&] { m_strategy->getContextInfo().quote_subscriber.set(nullptr); });
    // One expression for all calls: Python's and stops at the first false part, so a failure does
    // not say which call broke.
    EXPECT_TRUE(eval<bool>(
        "C.get_stock_name('600000.SH') == '' and C.get_stock_type('600000') == 0 and "
        "C.get_contract_multiplier('') == 1 and C.get_total_share('600000.SH') == 0 and "
        "C.get_float_caps('600000') == 0 and C.get_weight_in_index('000300.SH', '600000.SH') == 0.0 and "
        "C.get_stock_list_in_sector('s', 0) == [] and C.get_risk_free_rate(-1) == 0.0 and "
        "C.get_last_close('600000.SH') == 0.0 and C.get_last_volume('600000.SH') == 0 and "
        "C.get_main_contract('') == '' and C.get_contract_expire_date('x.SF') == 0 and "
        "C.get_sector('s', 0) == [] and C.get_industry('i', 0) == [] and "
        "C.get_scale_and_rank(['600000']) == [0] and C.is_suspended_stock('600000.SH', 0) is False and "
        "C.is_suspended_stock('600000.SH', 1) is False and str(C.get_turn_over_rate('600000')) == 'nan'"));
}

}  // namespace
