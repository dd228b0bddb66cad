// ContextInfo.get_local_data over the shared recording quote subscriber, and the stock-list file
// loaders (load_stk_list, load_stk_vol_list) on files of a temporary folder: their splitting, their
// messages, the rename of the host's switch and the file-access policies that refuse them.
#include "enginelog.h"
#include "enginetest.h"
#include "scriptguardopener.h"
#include "hostrecord.h"
#include "loadedstrategies.h"
#include "motorlib/DataRequest.h"
#include "motorlib/FormulaEnv.h"
#include "motorlib/FormulaManager.h"
#include "python/contextinfo.h"
#include "python/strategon.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "quoter/QuoterDepthData.h"
#include "quoter/TransactionData.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "TempFolder.h"
#include "utils/Clock.h"
#include "utils/DateTime.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <pybind11/eval.h>
#include <pybind11/stl.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

#define LOCAL_DATA_TEST KD_ENGINE_SUITE(LocalData)
#define STOCK_LIST_TEST KD_ENGINE_SUITE(StockListFiles)
#define STOCK_LIST_GUARD_TEST KD_ENGINE_SUITE(StockListFilesGuard)

namespace {

using Lines = LoadedStrategies::Lines;
constexpr int kMessage = 23;

class LOCAL_DATA_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        m_strategy = m_strategies.load(testRunParam("local_data"), kRaisedHelperSource, m_quotes);  // 600000.SH daily
    }

    void setOwnPeriod(int64_t periodMs) {
        onWork([&] { m_strategy->getContextInfo().period_ms = periodMs; });
    }
    void call(const std::string& arguments) { execInScript(*m_strategy, "C.get_local_data" + arguments); }

    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
};

TEST_F(LOCAL_DATA_TEST, TheRequestFollowsTheStrategyOrTheArguments) {
    m_quotes->mapCode("IF", "IF2406");
    // Eight digits mean midnight of that day and fourteen carry the time as well: '20240102' is
    // expected as (20240102, 0) and '20240105150000' as (20240105, 150000).
    const int64_t start = utils::timeToMilliseconds(20240102, 0);
    const int64_t end = utils::timeToMilliseconds(20240105, 150000);
    // Arguments are code, start, end, period, dividend type and count. A count of zero or below
    // asks for INT_MAX records: 0 and -5 both do. '1d' becomes 24 x 3600000 = 86400000 and '5m' 5
    // x 60000 = 300000 whatever the strategy's own period is, while 'tick' changes the kind to
    // 3000 with period 0. 'follow' with an own period of 0 keeps kind 3001. A code without a
    // market, '600000', is asked in SH, the market of the strategy's own instrument.
    const struct {
        int64_t ownPeriod;
        const char* arguments;
        const char* market;
        const char* code;
        int kind;
        int64_t period;
        int count;
    } cases[] = {
        {60000, "('600000.SH', '20240102', '20240105150000', 'follow', 'follow', 3)", "SH", "600000", 3001, 60000, 3},
        {0, "('600000.SH', '20240102', '20240105150000', 'follow', 'follow', 0)", "SH", "600000", 3001, 0, INT_MAX},
        {60000, "('000001.SZ', '20240102', '20240105150000', '1d', 'none', -5)", "SZ", "000001", 3001, 86400000,
         INT_MAX},
        {60000, "('000001.SZ', '20240102', '20240105150000', 'tick', 'none', 2)", "SZ", "000001", 3000, 0, 2},
        {60000, "('IF.IF', '20240102', '20240105150000', '5m', 'none', 1)", "IF", "IF2406", 3001, 300000, 1},
        {60000, "('600000', '20240102', '20240105150000', 'follow', 'none', 1)", "SH", "600000", 3001, 60000, 1},
    };
    for (const auto& c : cases) {
        setOwnPeriod(c.ownPeriod);
        call(c.arguments);
        const RecordingQuoteSub::Query query = m_quotes->queries().back();
        EXPECT_EQ(query.meta.m_strMarket, c.market) << c.arguments;
        EXPECT_EQ(query.meta.m_strCode, c.code) << c.arguments;
        EXPECT_EQ(query.meta.m_nMetaId, c.kind) << c.arguments;
        EXPECT_EQ(query.meta.m_nPeriod, c.period) << c.arguments;
        EXPECT_EQ(query.region.m_start.m_nTime, start) << c.arguments;
        EXPECT_EQ(query.region.m_end.m_nTime, end) << c.arguments;
        EXPECT_EQ(query.region.m_nCount, c.count) << c.arguments;
    }
    // One dividend code per query, in the order of the table. The first two cases pass 'follow' as
    // the fifth argument and carry the code of the context's own dividend_type; the other four
    // carry that of 'none'.
    const std::vector<int> dividends = m_quotes->queriedDividendCodes();
    const int none = onWork<int>([&] { return m_strategy->getContextInfo().dividendTypeCode("none"); });
    const int own = onWork<int>([&] {
        auto& context = m_strategy->getContextInfo();
        return context.dividendTypeCode(context.dividend_type);
    });
    EXPECT_EQ(dividends, (std::vector<int>{own, own, none, none, none, none}));
}

// One mixed list is stored under two periods, so what comes back depends on the conversion alone:
// period 0 yields the tick and depth records, period 60000 the K-line bar, and the transaction
// shows up in neither.
TEST_F(LOCAL_DATA_TEST, OnlyTheShapesOfThePeriodAreConverted) {
    const int64_t t = utils::timeToMilliseconds(20240103, 93000);
    auto kline = std::make_shared<quoter::KLineData>(t);
    kline->open = 10.0;
    kline->close = 10.5;
    kline->volume = 1200;
    kline->amount = 12600.0;
    auto tick = std::make_shared<quoter::QuoterAllData>(t + 3000);
    tick->lastPrice = 10.2;
    tick->volume = 300;
    tick->askPrice[4] = 10.25;
    tick->bidVol[0] = 700;
    auto depth = std::make_shared<quoter::QuoterDepthData>(t + 6000);
    depth->lastPrice = 10.3;
    depth->askPrice[9] = 10.4;
    // Placed after tick in the list with an equal time: the result is a dict keyed by time, so the
    // entry at t + 3000 ends as 10.21 and not 10.2.
    auto later = std::make_shared<quoter::QuoterAllData>(t + 3000);  // the same time as tick
    later->lastPrice = 10.21;
    auto transaction = std::make_shared<quoter::TransactionData>(t + 9000);
    const quoter::QuoterRecords records{kline, tick, depth, later, transaction};
    m_quotes->store({"SH", "600000", 3001, 0}, records);
    m_quotes->store({"SH", "600000", 3001, 60000}, records);

    // ticks stays a variable of the script, which the evalInScript calls read afterwards. The
    // strategy is still daily here, so the query asks for period 86400000, for which nothing was
    // stored.
    execInScript(*m_strategy, "ticks = C.get_local_data('600000.SH', '20240103', '20240104', 'follow', 'none', 0)");
    EXPECT_EQ(evalInScript<std::vector<int64_t>>(*m_strategy, "list(ticks)"), (std::vector<int64_t>{}))
        << "a daily strategy reads K-line records of its own period, which the quote source does not hold";
    setOwnPeriod(0);
    execInScript(*m_strategy, "ticks = C.get_local_data('600000.SH', '20240103', '20240104', 'follow', 'none', 0)");
    EXPECT_EQ(evalInScript<std::vector<int64_t>>(*m_strategy, "list(ticks)"), (std::vector<int64_t>{t + 3000, t + 6000}));
    EXPECT_EQ(evalInScript<double>(*m_strategy, "ticks[" + std::to_string(t + 3000) + "]['lastPrice']"), 10.21)
        << "the later record of one time stays";
    // list() of a dict gives its keys in insertion order, so the comparison fixes the order of the
    // fields as well as their names. The depth record below has the same order without amount,
    // volume and transactionNum.
    EXPECT_EQ(evalInScript<std::vector<std::string>>(*m_strategy, "list(ticks[" + std::to_string(t + 3000) + "])"),
              (std::vector<std::string>{"lastPrice", "pvolume", "openInt", "stockStatus", "lastSettlementPrice", "open",
                                        "high", "low", "settlementPrice", "lastClose", "amount", "volume",
                                        "transactionNum", "askPrice", "bidPrice", "askVol", "bidVol"}));
    const std::string depthDict = "ticks[" + std::to_string(t + 6000) + "]";
    EXPECT_EQ(evalInScript<std::vector<std::string>>(*m_strategy, "list(" + depthDict + ")"),
              (std::vector<std::string>{"lastPrice", "pvolume", "openInt", "stockStatus", "lastSettlementPrice", "open",
                                        "high", "low", "settlementPrice", "lastClose", "askPrice", "bidPrice", "askVol",
                                        "bidVol"}));
    EXPECT_EQ(evalInScript<double>(*m_strategy, depthDict + "['askPrice'][9]"), 10.4);
    EXPECT_EQ(evalInScript<int>(*m_strategy, "len(" + depthDict + "['bidVol'])"), 10);

    setOwnPeriod(60000);
    using Bar = std::map<std::string, double>;
    using Bars = std::map<int64_t, Bar>;
    // high and low were not set on the record and come out as 0. Whole maps are compared, so a
    // further field or a second bar would fail the test.
    const Bar expected{{"open", 10.0}, {"high", 0.0}, {"low", 0.0}, {"close", 10.5}, {"volume", 1200}, {"amount", 12600.0}};
    EXPECT_EQ(evalInScript<Bars>(*m_strategy, "C.get_local_data('600000.SH', '20240103', '20240104', 'follow', 'none', 0)"),
              (Bars{{t, expected}}))
        << "a period reads K-line bars only";
}

TEST_F(LOCAL_DATA_TEST, ALevel2TransactionReadGivesNothing) {
    const int64_t t = utils::timeToMilliseconds(20240103, 93000);
    // This first call only shows which meta the engine asks with. The records are then stored
    // under exactly that meta, so the empty second result cannot come from a wrong key.
    call("('600000.SH', '20240103', '20240104', 'l2transaction', 'none', 0)");
    const quoter::TSMetaInfo meta = m_quotes->queries().back().meta;
    EXPECT_EQ(meta.m_nMetaId, 1801);
    m_quotes->store(meta, {std::make_shared<quoter::TransactionData>(t), std::make_shared<quoter::TransactionData>(t + 1)});
    EXPECT_TRUE(evalInScript<bool>(
        *m_strategy, "C.get_local_data('600000.SH', '20240103', '20240104', 'l2transaction', 'none', 0) == {}"));
}

// The loaders' files in a temporary folder; the host's quote source knows 600000.SH and 000001.SZ.
class StockListFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        m_previousQuotes = se::DataRequest::getIQuoteSub();
        m_quotes->knowInstrument("SH", "600000");
        m_quotes->knowInstrument("SZ", "000001");
        se::DataRequest::setIQuoteSub(m_quotes);
        // Symbolic links are resolved so that the path passed to the loaders is the text
        // expectRefused later looks for in the log.
        m_folder = std::filesystem::canonical(m_files.path()).string();
    }
    void TearDown() override {
        se::DataRequest::setIQuoteSub(m_previousQuotes);
        // A static switch: left on, it would make the loaders of later tests rename their files.
        onWork([] { se::FormulaEnv::s_bRenameStkFile = false; });
    }

    // Binary mode keeps "\r\n" and "\n" as written, which the splitting cases depend on. The
    // stream is a temporary that closes at the end of the statement, before a loader opens the
    // file.
    void write(const std::string& name, const std::string& content) {
        std::ofstream(m_folder + "/" + name, std::ios::binary) << content;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(m_folder + "/" + name); }
    // Folder and name go into single-quoted Python literals without escaping, so neither may hold
    // a quote or a backslash.
    std::string call(const std::string& loader, const std::string& name) const {
        return "C." + loader + "('" + m_folder + "', '" + name + "')";
    }

    TempFolder m_files;
    std::string m_folder;
    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    std::shared_ptr<quoter::IQuoteSub> m_previousQuotes;
};

class STOCK_LIST_TEST : public StockListFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StockListFixture::SetUp());
        m_strategy = m_strategies.load(testRunParam("stock_lists"), kRaisedHelperSource, m_quotes);
        // Puts the strategy on one bar, index 0 at 2023-12-01 09:30. The loaders end their
        // messages with the time of that bar, while the guard cases, which set no bar, expect
        // texts without a time.
        onWork([&] {
            auto& context = m_strategy->getContextInfo();
            context.bar_timetags = {utils::timeToMilliseconds(20231201, 93000)};
            context.current_bar.set(0);
        });
    }

    std::vector<std::string> list(const std::string& name) {
        return evalInScript<std::vector<std::string>>(*m_strategy, call("load_stk_list", name));
    }
    std::map<std::string, std::string> volumes(const std::string& name) {
        return evalInScript<std::map<std::string, std::string>>(*m_strategy, call("load_stk_vol_list", name));
    }
    // The texts of the messages to the host since the last call.
    std::vector<std::string> sent() {
        // m_seen counts the messages already handed out. Nothing in this fixture clears the
        // record, so the index stays valid and each case sees its own messages only.
        std::vector<std::string> texts;
        const Lines lines = m_strategies.messages();
        for (size_t i = m_seen; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].first, kMessage);
            texts.push_back(lines[i].second);
        }
        m_seen = lines.size();
        return texts;
    }

    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
    size_t m_seen = 0;
};

const char* const kBarTime = "20231201 09:30:00\n";

std::string atBar(const std::string& text) { return text + kBarTime; }

TEST_F(STOCK_LIST_TEST, StockListsSplitAtCommasOrSpaces) {
    using Codes = std::vector<std::string>;
    // A comma in a .txt line decides for commas: in d.txt the space stays inside the second field,
    // which is looked up whole. Without a comma c.txt splits at the space. The last field of a
    // line needs no separator, yet in b.csv it keeps the "\r" and becomes an unknown code, while
    // a.csv, with a comma before "\r\n", reports nothing. Repeated codes are kept: e.csv returns
    // 600000.SH twice, then 000001.SZ from the next line.
    const struct {
        const char* name;
        const char* content;
        Codes codes;
        std::vector<std::string> messages;
    } cases[] = {
        {"a.csv", "600000.SH,000001.SZ,\r\n", {"600000.SH", "000001.SZ"}, {}},
        {"b.csv", "600000.SH,000001.SZ\r\n", {"600000.SH"}, {atBar("不支持的股票代码000001.SZ\r")}},
        {"c.txt", "600000.SH 000001.SZ\n", {"600000.SH", "000001.SZ"}, {}},
        {"d.txt", "600000.SH,000001.SZ 600000.SH\n", {"600000.SH"}, {atBar("不支持的股票代码000001.SZ 600000.SH")}},
        {"e.csv", "600000.SH,600000.SH,,\n000001.SZ", {"600000.SH", "600000.SH", "000001.SZ"},
         {atBar("不支持的股票代码"), atBar("不支持的股票代码")}},  // the two empty fields are looked up
        {"f.csv", "600000.SH 000001.SZ\n", {}, {atBar("不支持的股票代码600000.SH 000001.SZ")}},  // no space split
    };
    for (const auto& c : cases) {
        write(c.name, c.content);
        EXPECT_EQ(list(c.name), c.codes) << c.content;
        EXPECT_EQ(sent(), c.messages) << c.content;
    }
}

TEST_F(STOCK_LIST_TEST, VolumeListsHoldPairsEndedBySeparators) {
    using Volumes = std::map<std::string, std::string>;
    // Ends the reading: b.csv keeps 5 for 000001.SZ from its first line, reports the second, which
    // has no separator after 100, and does not add the 7 of the third.
    const std::string unpaired = atBar("请修正文档数据：文件每行数据应成对存在，在同一行最后一个字段后应该有分隔符");
    // The refused field is appended to this text, and only its pair is skipped: in c.csv 100000000
    // has nine digits and is dropped, while the pair after it is kept; 99999999 with eight digits
    // passes in d.csv.
    const std::string bad = "数据位数据值超过8位数据或数据位非数值数据";
    // Quantities of one code are added up, 100 + 250 = 350 in a.csv, but a code met once keeps its
    // field as text: the empty quantity in c.csv stays "" while the two in f.csv sum to "0". The
    // text for an unknown code depends on extension and separator: g.csv and the space-separated
    // i.txt share one, the comma-separated h.txt has another.
    const struct {
        const char* name;
        const char* content;
        Volumes volumes;
        std::vector<std::string> messages;
    } cases[] = {
        {"a.csv", "600000.SH,100,600000.SH,250,\r\n", {{"600000.SH", "350"}}, {}},
        {"b.csv", "000001.SZ,5,\n600000.SH,100\n000001.SZ,7,\n", {{"000001.SZ", "5"}}, {unpaired}},
        {"c.csv", "600000.SH,100000000,000001.SZ,,\n", {{"000001.SZ", ""}}, {atBar(bad + "100000000")}},
        {"d.csv", "600000.SH,1x,000001.SZ,99999999,\n", {{"000001.SZ", "99999999"}}, {atBar(bad + "1x")}},
        {"e.csv", "600000.SH,1,\n\n000001.SZ,2,\n", {{"600000.SH", "1"}}, {unpaired}},  // a blank line stops
        {"f.csv", "600000.SH,,600000.SH,,\n", {{"600000.SH", "0"}}, {}},
        {"g.csv", "600001.SH,1,600000.SH,2,\n", {{"600000.SH", "2"}}, {atBar("含有不支持的股票代码600001.SH")}},
        {"h.txt", "600001.SH,1,600000.SH,2,\n", {{"600000.SH", "2"}}, {atBar("不支持的股票代码：600001.SH")}},
        {"i.txt", "600001.SH 1 600000.SH 2 \n", {{"600000.SH", "2"}}, {atBar("含有不支持的股票代码600001.SH")}},
        {"j.txt", "600000.SH 1\n", {}, {unpaired}},
        {"k.csv", "600000.SH,99999999,600000.SH,99999999,600000.SH,99999999,\n", {{"600000.SH", "299999997"}}, {}},
    };
    for (const auto& c : cases) {
        write(c.name, c.content);
        EXPECT_EQ(volumes(c.name), c.volumes) << c.content;
        EXPECT_EQ(sent(), c.messages) << c.content;
    }
}

// Eight digits is the longest quantity accepted, so passing the signed 32-bit limit of 2147483647
// takes many fields: 30 x 99999999 = 2999999970. The three fields of k.csv above stay below it.
TEST_F(STOCK_LIST_TEST, QuantitiesBeyond32BitsAreSummedWhole) {
    std::string line;
    for (int i = 0; i < 30; ++i) line += "600000.SH,99999999,";
    write("many.csv", line + "\n");
    EXPECT_EQ(volumes("many.csv"), (std::map<std::string, std::string>{{"600000.SH", "2999999970"}}));
}

TEST_F(STOCK_LIST_TEST, FilesThatCannotBeReadAreReported) {
    const std::string missing = atBar("文件不存在或路径有错");
    write("x.xls", "600000.SH,\n");
    write("unreadable.csv", "600000.SH,\n");
    std::filesystem::permissions(m_folder + "/unreadable.csv", std::filesystem::perms::none);
    write("readonly.csv", "600000.SH,\n");
    // Readable but not writable: a loader that opened the file for writing as well would fail on
    // it.
    std::filesystem::permissions(m_folder + "/readonly.csv", std::filesystem::perms::owner_read);
    std::filesystem::create_directory(m_folder + "/folder.csv");
    // Existence is tested before the format: none.xls is reported as missing, and only x.xls,
    // which exists, as an unsupported format. A directory with a .csv name counts as missing too.
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"none.csv", missing},
        {"none.xls", missing},
        {"x.xls", atBar("不支持打开的文件格式")},
        {"folder.csv", missing},
    };
    for (const auto& c : cases) {
        for (const char* loader : {"load_stk_list", "load_stk_vol_list"}) {
            EXPECT_TRUE(evalInScript<bool>(*m_strategy, "not " + call(loader, c.name))) << loader << " " << c.name;
            EXPECT_EQ(sent(), std::vector<std::string>{c.message}) << loader << " " << c.name;
        }
    }
    EXPECT_EQ(list("readonly.csv"), std::vector<std::string>{"600000.SH"}) << "a file the process may only read";
    if (::geteuid() != 0) {  // root reads every file
        EXPECT_EQ(list("unreadable.csv"), std::vector<std::string>{});
        EXPECT_EQ(sent(), std::vector<std::string>{missing});
    }
}

TEST_F(STOCK_LIST_TEST, TheSwitchRenamesEachFileBeforeItIsRead) {
    // Holds the clock at the second the new names carry, so they can be written out: stem,
    // 20231201093000, underscore and a running number.
    utils::ScopedTestClock clock(utils::timeToMilliseconds(20231201, 93000));
    onWork([] { se::FormulaEnv::s_bRenameStkFile = true; });
    write("stk.csv", "600000.SH,\r\n");
    EXPECT_EQ(list("stk.csv"), std::vector<std::string>{"600000.SH"});
    EXPECT_FALSE(exists("stk.csv"));
    EXPECT_TRUE(exists("stk20231201093000_1.csv")) << "the first rename of the loader";
    EXPECT_EQ(sent(), std::vector<std::string>{});

    // The second rename would take a name that exists: the file keeps its own and is not read.
    write("stk.csv", "000001.SZ,\r\n");
    // Occupies the name the next rename will want. POSIX rename replaces an existing target
    // silently, so the unchanged "kept" below shows that the loader does not rename blindly.
    write("stk20231201093000_2.csv", "kept\n");
    EXPECT_EQ(list("stk.csv"), std::vector<std::string>{});
    const std::string renameFailed = atBar("(文件重命名失败,所要操作的文件暂未产生)");
    EXPECT_EQ(sent(), std::vector<std::string>{renameFailed});
    EXPECT_TRUE(exists("stk.csv"));
    std::ifstream kept(m_folder + "/stk20231201093000_2.csv");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept\n");

    // A refused format keeps its name; a missing file is a failed rename.
    write("x.xls", "600000.SH,\n");
    EXPECT_TRUE(evalInScript<bool>(*m_strategy, "not " + call("load_stk_vol_list", "x.xls")));
    EXPECT_EQ(sent(), std::vector<std::string>{atBar("不支持打开的文件格式")});
    EXPECT_TRUE(exists("x.xls"));
    EXPECT_TRUE(evalInScript<bool>(*m_strategy, "not " + call("load_stk_vol_list", "none.csv")));
    EXPECT_EQ(sent(), std::vector<std::string>{renameFailed});

    // Each loader counts its own renames.
    write("vol.txt", "600000.SH,5,\n");
    EXPECT_EQ(volumes("vol.txt"), (std::map<std::string, std::string>{{"600000.SH", "5"}}));
    // Still number 1: neither the refused x.xls nor the missing none.csv, both given to this
    // loader before, used up a number.
    EXPECT_TRUE(exists("vol20231201093000_1.txt"));
    // stk.csv still holds 000001.SZ from the failed attempt. That attempt did use up number 2, so
    // this rename takes 3.
    EXPECT_EQ(list("stk.csv"), std::vector<std::string>{"000001.SZ"});
    EXPECT_TRUE(exists("stk20231201093000_3.csv"));
}

// The restrictive file-I/O policies refuse both loaders as the file could not be opened. The guard
// is installed by the first strategy of a process: each case runs in a process of its own.
class STOCK_LIST_GUARD_TEST : public StockListFixture {
protected:
    static void TearDownTestSuite() { openScriptGuard(); }
    void TearDown() override {
        // A skipped case never created a strategy, hence the check. The policy lives in a
        // singleton, so it is then set to 3 rather than left at the case's 1 or 2.
        if (m_strategy) onWork([this] { m_strategy->stop(); });
        utils::CSingletonT<se::FormulaManager>::instance()->setAllowPyFileIO(3);
        StockListFixture::TearDown();
    }

    void expectRefused(int policy) {
        // Python asks the first entry of sys.meta_path first on an import, and a class named
        // _specfinder there tells that an earlier strategy brought the guard in. PySys_GetObject
        // returns a borrowed reference, hence reinterpret_borrow.
        const bool installed = onWork<bool>([] {
            py::object first = py::reinterpret_borrow<py::list>(PySys_GetObject("meta_path"))[0];
            return py::str(py::type::of(first).attr("__name__")).cast<std::string>() == "_specfinder";
        });
        if (installed) GTEST_SKIP() << "the guard of this process is installed: run each case alone (ctest does)";
        write("stk.csv", "600000.SH,\n");
        write("vol.csv", "600000.SH,1,\n");
        // Set before the strategy is created, because the first strategy of the process brings the
        // guard in.
        utils::CSingletonT<se::FormulaManager>::instance()->setAllowPyFileIO(policy);
        m_strategy = createTestStrategy(testRunParam("stock_list_guard"));
        m_host.attach(*m_strategy);
        write("stock_list_guard.py", kRaisedHelperSource);
        ASSERT_EQ(onWork<int>([&] { return m_strategy->loadFile(m_folder + "/stock_list_guard.py", "key"); }), 0);
        utils::ScopedLogCapture log(se::engineLogger());
        // Two rounds of two loaders give the four messages expected below. With the switch on, the
        // text is still not that of a failed rename and both files keep their names: the refusal
        // comes before the rename.
        for (const bool rename : {false, true}) {
            onWork([rename] { se::FormulaEnv::s_bRenameStkFile = rename; });
            for (const std::string& load : {call("load_stk_list", "stk.csv"), call("load_stk_vol_list", "vol.csv")})
                EXPECT_TRUE(evalInScript<bool>(*m_strategy, "not " + load)) << load;
        }
        EXPECT_TRUE(exists("stk.csv"));
        EXPECT_TRUE(exists("vol.csv"));
        const Lines refused(4, {kMessage, "文件不存在或路径有错\n"});
        EXPECT_EQ(onWork<Lines>([&] { return m_host.messages(); }), refused);
        EXPECT_FALSE(log.matching("file I/O check, " + m_folder + "/stk.csv").empty());
    }

    HostRecord m_host;
    std::shared_ptr<se::Strategon> m_strategy;
};

TEST_F(STOCK_LIST_GUARD_TEST, ForbidAllRefusesTheLoaders) { expectRefused(1); }
TEST_F(STOCK_LIST_GUARD_TEST, AllowWriteRefusesTheLoaders) { expectRefused(2); }

}  // namespace
