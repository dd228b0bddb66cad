// The sector, factor, index-weight and special-treatment module functions, on the formula
// library's sector hooks, the data centre's files and the quote source.
#include "SampleSectorBackend.h"
#include "corerecs/InstrumentDetail.h"
#include "enginetest.h"
#include "exprkit/SectorHooks.h"
#include "feedwell/DataCenter.h"
#include "feedwell/QuoteSource.h"
#include "feedwell/SectorData.h"
#include "loadedstrategies.h"
#include "python/strategon.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/DateTime.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

// The tests call the script-level functions as Python expressions inside one loaded strategy and
// compare the answers there, so C++ sees only a bool. SetUp feeds what those functions read: JSON
// tables loaded into the shared data centre, and a recording quote source given both to the
// strategy and to the formula library. Single tests add sector hooks or a sector backend on top.
// All of these except the strategy live in process-wide state, so TearDown has to reset them
// before the next test runs.
#define SECTOR_FACTOR_TEST KD_ENGINE_SUITE(SectorFactor)

namespace {

// Turns a yyyymmdd number into the millisecond time of that day's start, the form in which trading
// dates are stored and factor dates come back.
int64_t day(int date) { return utils::timeToMilliseconds(date, 0); }

class SECTOR_FACTOR_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        m_strategy = m_strategies.load(testRunParam("sector_factor"), kRaisedHelperSource, m_quotes);
        // Index rows read member, date, flag: "1" joins and "0" leaves. Special-treatment rows
        // read date, text, state: "1" opens an ST period, "2" a *ST period and "0" closes one.
        // Each table ends with a row that is too short, which must leave the results unchanged.
        m_data.write("static.json", R"({
            "SH_XXXXXX_2012_86400000": {"000300.SH": [["A", "20250101", "1"], ["B", "20250101", "1"],
                                                      ["A", "20250201", "0"], ["C", "20250301"]]},
            "SH_XXXXXX_2011_86400000": {"600000.SH": [["20250101", "x", "1"], ["20250301", "x", "0"],
                                                      ["20250501", "x", "2"], ["20250401"]]}})");
        // The horizon lies between the first and last trading dates below, so one range can end on
        // it and another beyond it.
        m_data.write("horizon.json", R"({"SH": "20250103"})");
        // There is no value for 20250103, although it is a trading date; the factor test expects
        // nan there.
        m_data.write("factors.json", R"({"VALUATION": {"pe": {"600000.SH": {"20250102": 7.5, "20250106": 8.0}}}})");
        std::vector<std::string> errors;
        se::DataCenter::instance().loadFolder(m_data.path(), errors);
        // The message is evaluated only when the assertion fails, so front() is not reached on an
        // empty list.
        ASSERT_TRUE(errors.empty()) << errors.front();
        m_quotes->setTradingDates("SH", {day(20250102), day(20250103), day(20250106)});
        kolm::setQuoteSubscriber(m_quotes);
    }
    // Hooks set by a test may capture its local variables by reference, and those are gone once
    // the body returns; clearing the hooks here keeps later calls from reaching them.
    void TearDown() override {
        se::clearSectorHooks();
        kolm::installSectorBackend(nullptr);
        kolm::setQuoteSubscriber(nullptr);
        std::vector<std::string> errors;
        // SetUp writes nothing under this name, so the fixture's tables are not loaded again;
        // errors from this load are collected but deliberately not asserted.
        se::DataCenter::instance().loadFolder(m_data.path("none"), errors);
    }

    bool check(const std::string& expression) { return evalInScript<bool>(*m_strategy, expression); }

    TempFolder m_data;
    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
};

TEST_F(SECTOR_FACTOR_TEST, WithoutHooksTheSectorFunctionsDoNothing) {
    // The "is False" comparisons demand a real bool, so a function that returned None would fail
    // here.
    for (const char* call : {"create_sector('a', 'b', True) == ''", "create_sector_folder('a', 'b', False) == ''",
                             "reset_sector_stock_list('mine', ['600000.SH']) is False",
                             "add_stock_to_sector('mine', '600000.SH') is False",
                             "remove_stock_from_sector('mine', '600000.SH') is False", "get_sector_list('') == []",
                             "get_stock_list_in_sector('mine') == []"})
        EXPECT_TRUE(check(call)) << call;
}

TEST_F(SECTOR_FACTOR_TEST, HooksReceiveTheCallsAndAnswerThem) {
    std::vector<std::string> calls;
    std::set<std::string> resetTo;
    se::s_createSector = [&](const std::string& a, const std::string& b, bool flag) {
        calls.push_back(a + "|" + b + "|" + (flag ? "1" : "0"));
        return "made " + a;
    };
    // The hook takes a set, so the list passed below, which names 600000.SH twice, arrives as two
    // stocks.
    se::s_resetSectorStockList = [&](const std::string&, const std::set<std::string>& stocks) {
        resetTo = stocks;
        return true;
    };
    se::s_addStockToSector = [&](const std::string& sector, const std::string& stock) { return sector == "mine" && !stock.empty(); };
    // The answer is given out of order on purpose: the script must see 000001.SZ first.
    se::s_getStockListFromSector = [](const std::string& sector, std::vector<std::string>& out) {
        if (sector != "mine") return false;
        out = {"600001.SH", "000001.SZ"};
        return true;
    };
    // Returning false does not discard the lists: the script still receives the folders and
    // sectors filled in here.
    se::s_getSectorList = [](const std::string& node, std::vector<std::string>& folders, std::vector<std::string>& sectors) {
        folders = {node + "/f"};
        sectors = {"mine", "其它"};
        return false;
    };
    // Non-ASCII names must survive both directions, into the hook's arguments and back in its
    // result.
    EXPECT_TRUE(check("create_sector('我的', 'root', True) == 'made 我的'"));
    EXPECT_EQ(calls, (std::vector<std::string>{"我的|root|1"}));
    EXPECT_TRUE(check("reset_sector_stock_list('mine', ['600000.SH', '000001.SZ', '600000.SH']) is True"));
    EXPECT_EQ(resetTo, (std::set<std::string>{"000001.SZ", "600000.SH"}));
    EXPECT_TRUE(check("add_stock_to_sector('mine', '600000.SH') is True and add_stock_to_sector('x', 'y') is False"));
    EXPECT_TRUE(check("get_stock_list_in_sector('mine') == ['000001.SZ', '600001.SH']"));
    EXPECT_TRUE(check("get_sector_list('top') == [['top/f'], ['mine', '其它']]"));
}

// Without an answer from the host, an instrument's code lists the sector that bears its name and a
// market (in any case) lists its instruments; the lists come sorted.
TEST_F(SECTOR_FACTOR_TEST, StockListsFallBackOnIndexNamesAndMarkets) {
    std::map<std::string, std::map<std::string, host::SampleInstrument>> instruments;
    instruments["SH"]["600001"] = host::SampleInstrument("600001", 100, 0.01);
    instruments["SH"]["600000"] = host::SampleInstrument("600000", 100, 0.01);
    kolm::installSectorBackend(std::make_shared<host::SampleSectorBackend>("", instruments, host::SampleSectors{}));
    // The lookup runs in two steps: 000300.SH finds this instrument, then its name finds the
    // sector stored below under the same text.
    kdservice::CInstrumentDetail index;
    index.ExchangeID = "SH";
    index.InstrumentID = "000300";
    index.InstrumentName = "沪深300";
    m_quotes->knowInstrument(index);
    m_quotes->storeSector("沪深300", {"600000.SH", "000001.SZ"});
    // A hook that is set but returns false counts as no answer, which is what opens the way to the
    // fallbacks.
    se::s_getStockListFromSector = [](const std::string&, std::vector<std::string>&) { return false; };
    EXPECT_TRUE(check("get_stock_list_in_sector('000300.SH') == ['000001.SZ', '600000.SH']"));
    EXPECT_TRUE(check("get_stock_list_in_sector('sh') == ['600000.SH', '600001.SH']"));
    EXPECT_TRUE(check("get_stock_list_in_sector('SH') == ['600000.SH', '600001.SH']"));
    // Neither an unknown code nor a word that is no market raises an error; both give an empty
    // list.
    EXPECT_TRUE(check("get_stock_list_in_sector('999999.SH') == []"));
    EXPECT_TRUE(check("get_stock_list_in_sector('nosuch') == []"));
}

TEST_F(SECTOR_FACTOR_TEST, IndexMembersAndSpecialTreatmentPeriods) {
    // Each date maps to the full membership from then on, not to the change: A and B join on
    // 20250101, and A leaving on 20250201 leaves B.
    EXPECT_TRUE(check("get_history_index_weight('000300.SH') == {'20250101': ['A', 'B'], '20250201': ['B']}"));
    // Dict equality ignores order, so the keys are compared separately as a list to prove that
    // dates ascend.
    EXPECT_TRUE(check("list(get_history_index_weight('000300.SH')) == ['20250101', '20250201']"));
    EXPECT_TRUE(check("get_history_index_weight('000905.SH') == {}"));
    // The ST period runs from its "1" row to the "0" row; the *ST period has no closing row, so
    // its end is given as 20380119.
    EXPECT_TRUE(check("get_st_status('600000.SH') == {'ST': [['20250101', '20250301']], "
                      "'*ST': [['20250501', '20380119']]}"));
    EXPECT_TRUE(check("get_st_status('000001.SZ') == {}"));
}

// The trading dates of the range, or the next one alone; a cache key only up to the data horizon;
// {} for entries without a dot, texts that are no dates, or a range past the last trading date.
TEST_F(SECTOR_FACTOR_TEST, FactorDataOverTheTradingDates) {
    const std::string dates = "[" + std::to_string(day(20250102)) + ", " + std::to_string(day(20250103)) + ", " +
                              std::to_string(day(20250106)) + "]";
    // The result stays in the script's namespace as "factors", so the next checks examine one
    // call's answer.
    execInScript(*m_strategy,
                 "factors = get_factor_datas(['valuation.PE', 'VALUATION.pe'], ['600000.SH'], '20250102', '20250106')\n");
    EXPECT_TRUE(check("list(factors) == ['field', 'date', 'value'] and factors['field'] == ['PE', 'pe']"));
    EXPECT_TRUE(check("factors['date'] == " + dates));
    // Values are compared as text because nan is not equal to itself. Each row is a requested
    // field and each column a trading date.
    EXPECT_TRUE(check("str(factors['value']) == '[[7.5, nan, 8.0], [7.5, nan, 8.0]]'"))
        << "both spellings name one table and one field";
    EXPECT_TRUE(check("str(get_factor_datas(['VALUATION.pe'], ['600000.SH'], '20250102', '20250106')['value']) == "
                      "'[[7.5, nan, 8.0]]'"));
    // The key reflects the latest request, so it must be read before another call is made. Here
    // the end, 20250106, is after the horizon 20250103.
    EXPECT_EQ(se::DataCenter::instance().lastFactorCacheKey(), "") << "the end lies past the horizon";
    EXPECT_TRUE(check("get_factor_datas(['VALUATION.pe'], ['600000.SH'], '20250102', '20250103')['date'] == [" +
                      std::to_string(day(20250102)) + ", " + std::to_string(day(20250103)) + "]"));
    // The key joins field, stock, start and end without separators; an end equal to the horizon
    // still gets one.
    EXPECT_EQ(se::DataCenter::instance().lastFactorCacheKey(), "VALUATION.pe600000.SH2025010220250103");
    EXPECT_TRUE(check("get_factor_datas(['VALUATION.pe'], ['600000.SH'], '20250104', '20250105')['date'] == [" +
                      std::to_string(day(20250106)) + "]"))
        << "a weekend gives the next trading date alone";
    // One malformed entry empties the whole answer even beside a valid one, as the second call
    // shows. An empty field list and a start after the end give {} too, rather than an exception.
    for (const char* call : {"get_factor_datas(['pe'], ['600000.SH'], '20250102', '20250106')",
                             "get_factor_datas(['VALUATION.pe', 'pe'], ['600000.SH'], '20250102', '20250106')",
                             "get_factor_datas(['VALUATION.pe'], ['600000'], '20250102', '20250106')",
                             "get_factor_datas([], ['600000.SH'], '20250102', '20250106')",
                             "get_factor_datas(['VALUATION.pe'], ['600000.SH'], '20250107', '20250110')",
                             "get_factor_datas(['VALUATION.pe'], ['600000.SH'], '20250106', '20250102')",
                             "get_factor_datas(['VALUATION.pe'], ['600000.SH'], '2025-01-02', '20250106')",
                             "get_factor_datas(['VALUATION.pe'], ['600000.SH'], '20250102', 'later')"})
        EXPECT_TRUE(check(std::string(call) + " == {}")) << call;
}

}  // namespace
