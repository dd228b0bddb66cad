// ETF lists and indicative values, history downloads, market times and the hand-over of external
// transactions, as scripts call them, over a reference backend of one ETF and the shared quote
// subscriber.
#include "bson/BSONObjBuilder.h"
#include "enginetest.h"
#include "exprkit/TransactionHooks.h"
#include "feedwell/HistoryData.h"
#include "feedwell/QuoteSource.h"
#include "feedwell/ReferenceData.h"
#include "loadedstrategies.h"
#include "python/strategon.h"
#include "quoter/TimeSeq.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "tbfunc/TraderCenter.h"
#include "utils/DateTime.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Each test evaluates Python text inside a loaded strategy and compares the outcome there or back
// in C++, while fakes supply the data behind the call. The fixture gives one recording subscriber
// both to the strategy and to the kolm layer, so a value a test stores in it is what the script
// function finds. The backend, the subscriber, the host primitive and the transaction hook outlive
// a single test, so whatever a test sets must be undone before the next one runs. Downloads are
// checked by reading back the last request, transactions by a hook that logs its calls.
#define REFERENCE_FUNCTIONS_TEST KD_ENGINE_SUITE(ReferenceFunctions)

namespace {

// One ETF, 510300.SH, of two components, behind a component the source could not read.
class OneEtfBackend : public kolm::ReferenceBackend {
public:
    std::shared_ptr<kdservice::CInstrumentDetail> getInstrumentDetail(const std::string&, const std::string&) override {
        return nullptr;
    }
    // Builds the list afresh on each call. The second component is null, and the info test expects
    // exactly two stocks, so a null entry has to be passed over without losing the one after it.
    kolm::ETFDetailList getETFDetails() override {
        auto etf = boost::make_shared<kdservice::ETFDetail>();
        etf->etfCode = "510300";
        etf->etfExchID = "SH";
        etf->reportUnit = 900000;
        // Larger than a 32-bit integer can hold, so the later comparison with 5000000000 also
        // shows that the value reaches Python without being narrowed.
        etf->creationLimit = 5000000000LL;
        etf->tradingDay = 20250110;
        auto component = [](const std::string& code, const std::string& market, int volume) {
            auto c = boost::make_shared<kdservice::ETFComponent>();
            c->componentCode = code;
            c->componentExchID = market;
            c->componentVolume = volume;
            // The prefix keeps the mapping code apart from the component code: 000001 maps to
            // m000001, so a mix-up of the two fields would show.
            c->mappingCode = "m" + code;
            return c;
        };
        etf->components = {component("600000", "SH", 100), nullptr, component("000001", "SZ", 200)};
        auto other = boost::make_shared<kdservice::ETFDetail>();
        other->etfCode = "510300";
        other->etfExchID = "SZ";
        // The fund with the same code on SZ comes first and has no components. A lookup that
        // compared the code alone would stop at it and fail the SH checks.
        return {other, etf};
    }
    bool getFinancialTable(const se::FinancialDataParam&, kolm::FinancialTable&) override { return false; }
    void getFinanceSeries(const std::string&, const std::string&, const std::string&, const std::string&,
                          kolm::FinanceSeries&) override {}
};

class REFERENCE_FUNCTIONS_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        m_strategy = m_strategies.load(testRunParam("reference_functions"), kRaisedHelperSource, m_quotes);
        kolm::installReferenceBackend(std::make_shared<OneEtfBackend>());
        kolm::setQuoteSubscriber(m_quotes);
    }
    // The transaction hook has to go too: the test that sets it captures its own local variables
    // by reference, and they are gone once its body returns.
    void TearDown() override {
        kolm::installReferenceBackend(nullptr);
        kolm::setQuoteSubscriber(nullptr);
        se::s_syncTransactionFromExternal.clear();
    }

    bool check(const std::string& expression) { return evalInScript<bool>(*m_strategy, expression); }

    // Declared ahead of the strategies because members are destroyed in reverse order: the
    // strategy pointer goes first, then the loader, and this fixture's hold on the subscriber
    // last.
    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
};

TEST_F(REFERENCE_FUNCTIONS_TEST, EtfInfoOfTheMatchingFund) {
    // In turn: no market, an empty market, an unknown fund, one part too many and an empty code.
    // Each gives an empty dict and no exception.
    for (const char* none : {"510050", "510300.", "510050.SH", "510300.SH.X", ".SH"})
        EXPECT_TRUE(check(std::string("get_etf_info('") + none + "') == {}")) << none;
    // The dict stays in the script's globals under e, which the expressions below read.
    execInScript(*m_strategy, "e = get_etf_info('510300.SH')");
    struct Case { const char* expression; const char* expected; };
    // Taking list() of a dict checks the order of its keys as well as their names, so adding or
    // moving a key in the result breaks these cases.
    for (const Case& c : {Case{"list(e)[:3]", "['etfCode', 'etfExchID', 'prCode']"},
                          Case{"e['prCode']", "e['etfCode']"},
                          Case{"(e['etfExchID'], e['reportUnit'], e['creationLimit'], e['tradingDay'])",
                               "('SH', 900000, 5000000000, 20250110)"},
                          Case{"list(e)[-1]", "'stocks'"},
                          Case{"list(e['stocks'])", "['600000.SH', '000001.SZ']"},
                          Case{"list(e['stocks']['600000.SH'])",
                               "['componentExchID', 'componentCode', 'componentVolume', 'ReplaceFlag', "
                               "'ReplaceRatio', 'ReplaceBalance', 'mappingCode', 'physCreateRedeem', "
                               "'discountReplaceRatio', 'redemptReplaceBalance']"},
                          Case{"(e['stocks']['000001.SZ']['componentVolume'], e['stocks']['000001.SZ']['mappingCode'])",
                               "(200, 'm000001')"}})
        EXPECT_TRUE(check(std::string(c.expression) + " == " + c.expected)) << c.expression;
}

TEST_F(REFERENCE_FUNCTIONS_TEST, EtfIopvFromTheLatestQuote) {
    // The test keeps this pointer and changes iopv after storing it. The next call sees the new
    // value because the subscriber hands out the same object.
    auto tick = std::make_shared<quoter::QuoterAllData>(0);
    m_quotes->storeLatestQuote("SH", "510300", tick);
    EXPECT_TRUE(check("get_etf_iopv('510300.SH') == 0.0"));  // the quote holds no value
    tick->iopv = 4.0123;
    EXPECT_TRUE(check("get_etf_iopv('510300.SH') == 4.0123"));
    EXPECT_TRUE(check("get_etf_iopv('510300') == 0.0"));
    EXPECT_TRUE(check("get_etf_iopv('510500.SH') == 0.0"));
}

// The host primitive's price record of 510300.SH, when the host holds one, and what it was asked.
class OneFundPrimitive : public kdservice::IPrimitive {
public:
    boost::shared_ptr<kdservice::CPriceData> queryQuote(int platform, const std::string& market,
                                                        const std::string& code) override {
        // Logged before the match is tested, so a query for another instrument leaves a trace too.
        // The test needs this to prove that nothing was asked.
        asked.push_back(std::to_string(platform) + " " + market + "." + code);
        return market == "SH" && code == "510300" ? price : nullptr;
    }
    boost::shared_ptr<kdservice::CPriceData> price;
    std::vector<std::string> asked;
};

TEST_F(REFERENCE_FUNCTIONS_TEST, EtfIopvAsksTheHostPrimitiveFirst) {
    const auto locator = kdservice::TraderCenter::instance();
    // Kept so that the last line can put it back, as the fixture does not restore the primitive.
    // The checks in between are EXPECT, which carry on after a failure; a failed ASSERT would
    // return before the restore.
    const auto wired = locator->getPrimitive();
    const auto primitive = boost::make_shared<OneFundPrimitive>();
    locator->setPrimitive(primitive);
    auto tick = std::make_shared<quoter::QuoterAllData>(0);
    m_quotes->storeLatestQuote("SH", "510300", tick);
    // host: the primitive's record (none: no record); quote: the data source's value.
    struct Case { bool record; double host; double quote; double expected; };
    // DBL_MAX stands for a field without a value. The host's number wins when it has one (3.5 over
    // 4.0123), a missing record or DBL_MAX falls through to the quote (4.0123), and DBL_MAX on
    // both sides ends as 0.0.
    for (const Case& c : {Case{true, 3.5, 4.0123, 3.5}, Case{true, DBL_MAX, 4.0123, 4.0123},
                          Case{false, 0.0, 4.0123, 4.0123}, Case{true, 3.5, DBL_MAX, 3.5},
                          Case{true, DBL_MAX, DBL_MAX, 0.0}}) {
        // A new record for each case, so no value is left over from the case before.
        primitive->price = c.record ? boost::make_shared<kdservice::CPriceData>() : nullptr;
        if (c.record) primitive->price->m_dIOPV = c.host;
        tick->iopv = c.quote;
        EXPECT_EQ(evalInScript<double>(*m_strategy, "get_etf_iopv('510300.SH')"), c.expected)
            << c.record << " " << c.host << " " << c.quote;
    }
    EXPECT_EQ(primitive->asked.back(), "10000 SH.510300");
    primitive->asked.clear();
    EXPECT_TRUE(check("get_etf_iopv('510300') == 0.0"));
    EXPECT_TRUE(primitive->asked.empty());  // an unsplittable text asks nobody
    locator->setPrimitive(wired);
}

TEST_F(REFERENCE_FUNCTIONS_TEST, DownloadRequestsTheParsedRange) {
    struct Case { const char* start; const char* end; int64_t from; int64_t to; };
    // An empty bound becomes the widest one. An end given as a day includes that whole day:
    // 20240103 becomes midnight of 20240104 less one millisecond. A start of fourteen digits is
    // taken to the second, here 09:30:00.
    for (const Case& c : {Case{"", "", quoter::TimeSeq::TIME_START2.m_nTime, quoter::TimeSeq::TIME_LASTED.m_nTime},
                          Case{"20240102", "20240103", utils::timeToMilliseconds(20240102, 0),
                               utils::timeToMilliseconds(20240104, 0) - 1},
                          Case{"20240102093000", "", utils::timeToMilliseconds(20240102, 93000),
                               quoter::TimeSeq::TIME_LASTED.m_nTime}}) {
        for (const char* name : {"download_history_data", "down_history_data"}) {
            EXPECT_TRUE(check(std::string(name) + "('600000.SH', '1D', '" + c.start + "', '" + c.end + "') is True"));
            quoter::TSMetaInfo meta;
            kolm::HistoryRange range;
            // ASSERT, since the fields compared below mean nothing if no request was recorded.
            ASSERT_TRUE(kolm::lastHistoryRequest(meta, range));
            EXPECT_EQ(meta.m_strMarket + " " + meta.m_strCode, "SH 600000");
            // One day in milliseconds: 24 * 60 * 60 * 1000.
            EXPECT_EQ(meta.m_nPeriod, 86400000);
            EXPECT_EQ(range.m_nStartTime, c.from) << c.start;
            EXPECT_EQ(range.m_nEndTime, c.to) << c.end;
            EXPECT_EQ(range.m_nCount, INT_MAX);
        }
    }
    // An unaccepted period, a date with dashes and a date of six digits each make the call return
    // False; none of them raises.
    for (const char* refused : {"download_history_data('600000.SH', '1min', '', '')",
                                "download_history_data('600000.SH', '1d', '2024-01-01', '')",
                                "download_history_data('600000.SH', '1d', '', '202401')"})
        EXPECT_TRUE(check(std::string(refused) + " is False")) << refused;
}

TEST_F(REFERENCE_FUNCTIONS_TEST, MarketTimeIsTheTimeOfDay) {
    // The subscriber is new for each test and nothing has been stored in it for SH, so the
    // expected time is 0.
    EXPECT_TRUE(check("get_market_time('SH') == 0"));
}

TEST_F(REFERENCE_FUNCTIONS_TEST, TransactionsReachTheHostAsDocuments) {
    bson::BSONObjBuilder builder;
    builder.append("price", 10.5);
    builder.append("code", "600000");
    const bson::BSONObj document = builder.obj();
    // The document is binary, so it travels into the script source as hex text and is turned back
    // into bytes there.
    std::string hex;
    for (int i = 0; i < document.objsize(); ++i) {
        char digits[3];
        // Without the cast, a byte from 0x80 up could be sign-extended where char is signed and
        // print as eight digits, of which the three-byte buffer would keep the first two, ff.
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(document.objdata()[i]));
        hex += digits;
    }
    // The name is private: a script's module gets only the public names, callers reach it on __main__.
    execInScript(*m_strategy, "sync = __import__('__main__')._synctransactionfromexternal\n"
                              "doc = bytes.fromhex('" + hex + "')");
    EXPECT_TRUE(check("'_synctransactionfromexternal' not in globals()"));

    EXPECT_EQ(evalInScript<std::string>(*m_strategy, "raised(sync, 'a', 'b', 'c', 'd', [doc])"),
              "");  // no hook: nothing happens
    std::vector<std::string> calls;
    std::string error;
    // The hook reports failure through its last parameter. It reads error by reference, so
    // assigning that variable later changes what the following calls report.
    se::s_syncTransactionFromExternal = [&](const std::string& a, const std::string& b, const std::string& c,
                                            const std::string& d, const std::vector<bson::BSONObj>& documents,
                                            std::string& out) {
        std::string call = a + b + c + d;
        for (const auto& doc : documents) call += " " + doc.jsonString();
        calls.push_back(call);
        out = error;
        return 0;
    };
    // An empty list still reaches the hook once, with no documents. The four-byte entry is shorter
    // than the smallest BSON document, five bytes, and is skipped without an error, so the second
    // call logs doc alone.
    for (const char* documents : {"[]", "[b'\\x04\\x00\\x00\\x00', doc]"})
        EXPECT_EQ(evalInScript<std::string>(
                      *m_strategy, std::string("raised(sync, 'a', 'b', 'c', 'd', ") + documents + ")"),
                  "")
            << documents;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "abcd");
    EXPECT_EQ(calls[1], "abcd {\"price\":10.5,\"code\":\"600000\"}");

    struct Case { const char* documents; const char* raised; };
    // A document with one byte added or cut no longer matches the length it states in its first
    // four bytes. The last two are long enough not to be skipped, yet malformed, so they raise
    // too.
    for (const Case& c : {Case{"[doc + b'\\x00']", "ValueError"}, Case{"[doc[:-1]]", "ValueError"},
                          Case{"[b'\\x06\\x00\\x00\\x00\\x7f\\x00']", "ValueError"},
                          Case{"[b'\\xff\\xff\\xff\\xff\\x00']", "ValueError"}})
        EXPECT_TRUE(check(std::string("raised(sync, 'a', 'b', 'c', 'd', ") + c.documents +
                          ") == '" + c.raised + "'"))
            << c.documents;
    EXPECT_EQ(calls.size(), 2u);  // refused documents never reach the host

    // The hook still returns 0, so it is the non-empty error text that turns the call into a
    // RuntimeError.
    error = "x";
    EXPECT_TRUE(check("raised(sync, 'a', 'b', 'c', 'd', [doc]) == 'RuntimeError'"));
    // The helper gives only the name of the exception type, so the script catches the error itself
    // to compare its message with the hook's text.
    execInScript(*m_strategy, R"(
try:
    sync('a', 'b', 'c', 'd', [doc])
    message = None
except RuntimeError as e:
    message = str(e)
)");
    EXPECT_TRUE(check("message == 'x'"));
}

}  // namespace
