// The context's latest ticks and instrument dictionaries as the script reads them: get_full_tick,
// get_instrumentdetail and get_option_detail_data, on the shared recording quote subscriber.
#include "corerecs/InstrumentDetail.h"
#include "scripttest.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

// Checks what a Python strategy gets when it asks its context for latest ticks, instrument details
// or option details. The tests put ticks and instrument records into the quote subscriber
// m_quotes, run Python through eval or execInScript, and compare the converted results in C++. The
// subscriber must be filled before the script asks, because a code it does not hold gives an empty
// dictionary. The fixture's strategy runs on 600000.SH, which is what an empty tick list or an
// empty option text falls back to.
#define CONTEXT_DATA_TEST KD_ENGINE_SUITE(ContextData)

namespace {

using Keys = std::vector<std::string>;

// 2025-12-19 09:30:03 in UTC+8.
constexpr int64_t kTickTime = 1766107803000;

// Each level gets its own value, so a list read in the wrong order or from the wrong side shows
// up: asks run from 11.5 to 15.5 and bid volumes from 100 to 500. Fields not set here, such as
// amount and bidPrice, keep what the record's constructor gives them.
std::shared_ptr<quoter::QuoterAllData> tick(int64_t time, double lastPrice) {
    auto record = std::make_shared<quoter::QuoterAllData>(time);
    record->lastPrice = lastPrice;
    record->volume = 3400;
    for (int level = 0; level < 5; ++level) {
        record->askPrice[level] = 11.5 + level;
        record->bidVol[level] = 100 * (level + 1);
    }
    return record;
}

class CONTEXT_DATA_TEST : public ScriptTest {
protected:
    void SetUp() override { loadStrategy("context_data"); }  // on 600000.SH
};

TEST_F(CONTEXT_DATA_TEST, FullTickHoldsTheTicksFieldsInOrder) {
    m_quotes->storeLatestQuote("SH", "600000", tick(kTickTime, 10.35));
    EXPECT_EQ(eval<Keys>("list(C.get_full_tick(['600000.SH']))"), Keys{"600000.SH"});
    // A Python dict keeps insertion order, so comparing list() of it pins the order of the keys as
    // well as their names. The parentheses around Keys{...} are needed because the preprocessor
    // would otherwise split the macro's arguments at the commas inside the braces.
    EXPECT_EQ(eval<Keys>("list(C.get_full_tick(['600000.SH'])['600000.SH'])"),
              (Keys{"time", "timetag", "lastPrice", "open", "high", "low", "lastClose", "amount", "volume", "pvolume",
                    "stockStatus", "openInt", "settlementPrice", "lastSettlementPrice", "askPrice", "bidPrice", "askVol",
                    "bidVol"}));
    // Keeping the dictionary in a script variable lets the checks below look at one and the same
    // result.
    execInScript(*m_strategy, "t = C.get_full_tick(['600000.SH'])['600000.SH']");
    EXPECT_EQ(eval<int64_t>("t['time']"), kTickTime);
    EXPECT_EQ(eval<std::string>("t['timetag']"), "20251219 09:30:03");
    EXPECT_EQ(eval<double>("t['lastPrice']"), 10.35);
    // In Python 3400 == 3400.0 holds, so equality alone would let a float volume pass; the type
    // checks pin volume as int and amount as float.
    EXPECT_TRUE(eval<bool>("type(t['volume']) is int and t['volume'] == 3400 and type(t['amount']) is float"));
    EXPECT_EQ(eval<std::vector<double>>("t['askPrice']"), (std::vector<double>{11.5, 12.5, 13.5, 14.5, 15.5}));
    EXPECT_EQ(eval<std::vector<int64_t>>("t['bidVol']"), (std::vector<int64_t>{100, 200, 300, 400, 500}));
}

// The milliseconds follow the dot as a plain number, not as a decimal fraction: 5 ms gives ".5"
// and 50 ms gives ".50", so the two must not be parsed as parts of a second. A whole second gets
// no dot at all.
TEST_F(CONTEXT_DATA_TEST, TimetagCarriesTheMillisecondsWithoutLeadingZeros) {
    const std::pair<int64_t, const char*> cases[] = {{50, "20251219 09:30:03.50"},
                                                     {5, "20251219 09:30:03.5"},
                                                     {999, "20251219 09:30:03.999"},
                                                     {0, "20251219 09:30:03"}};
    for (const auto& c : cases) {
        // Each round replaces the quote of the round before. The last case goes back from 999 ms
        // to 0, so an earlier time must replace a later one too.
        m_quotes->storeLatestQuote("SH", "600000", tick(kTickTime + c.first, 10.0));
        EXPECT_EQ(eval<std::string>("C.get_full_tick(['600000.SH'])['600000.SH']['timetag']"), c.second) << c.first;
    }
}

TEST_F(CONTEXT_DATA_TEST, FullTickOfAMarketNameAsksForTheWholeMarket) {
    m_quotes->knowInstrument("SH", "600000");
    m_quotes->knowInstrument("SH", "600004");
    m_quotes->knowInstrument("SH", "600009");  // known, but without a quote: left out
    m_quotes->knowInstrument("SZ", "000001");
    m_quotes->storeLatestQuote("SH", "600000", tick(kTickTime, 10.0));
    m_quotes->storeLatestQuote("SH", "600004", tick(kTickTime, 4.0));
    m_quotes->storeLatestQuote("SZ", "000001", tick(kTickTime, 9.0));
    // One market name anywhere in the list widens the answer to that market, whether it stands
    // before or after a full code. 000001.SZ has a quote but stays out, since SZ is not asked for.
    // The keys are sorted because their order is not part of what is checked.
    for (const char* list : {"['600000.SH', 'SH']", "['SH', '600000.SH']", "['SH']"})
        EXPECT_EQ(eval<Keys>(std::string("sorted(C.get_full_tick(") + list + "))"), (Keys{"600000.SH", "600004.SH"}))
            << list;
    // With full codes only, the answer holds just those asked for, across markets. 600009.SH is
    // known but has no quote, so its key is missing rather than mapped to an empty value.
    EXPECT_EQ(eval<Keys>("sorted(C.get_full_tick(['600004.SH', '000001.SZ', '600009.SH']))"),
              (Keys{"000001.SZ", "600004.SH"}));
    EXPECT_EQ(eval<Keys>("list(C.get_full_tick([]))"), Keys{"600000.SH"}) << "the context's own instrument";
}

TEST_F(CONTEXT_DATA_TEST, FullTickSplitsAtTheLastDotAndRefusesOtherThanTexts) {
    // The code itself holds a dot: "A.B.CT" must split into code "A.B" and market "CT". A split at
    // the first dot would look for market "B.CT" and find nothing.
    m_quotes->storeLatestQuote("CT", "A.B", tick(kTickTime, 1.0));
    EXPECT_EQ(eval<Keys>("list(C.get_full_tick(['A.B.CT']))"), Keys{"A.B.CT"});
    // One element that is not a text fails the whole call, even after a valid code, and the error
    // is a RuntimeError rather than Python's usual TypeError.
    EXPECT_EQ(eval<std::string>("raised(C.get_full_tick, ['600000.SH', 5])"), "RuntimeError");
    EXPECT_TRUE(eval<bool>("C.get_full_tick(['600001.SH']) == {}"));
}

// Fills members and catalogue entries with distinct values and reads them back under their script
// names, for example catalogue text 2 as ProductID and catalogue int 2001 as VolumeMultiple.
// Scripts may rely on the key order, so positions are checked as well as values.
TEST_F(CONTEXT_DATA_TEST, InstrumentDetailHoldsTheRecordsValuesInTableOrder) {
    kdservice::CInstrumentDetail record = instrumentDetail("SH", "600000", "浦发银行");
    record.FloatVolume = 1234.9;
    // Larger than 32 bits can hold and with a fraction, so it shows both that the volume is cut to
    // a whole number and that it stays 64 bits wide.
    record.TotalVolume = 29352170000.7;
    record.PreClose = 10.03;
    record.OpenDate = 19991110;
    record.TradingDay = 20251219;
    record.setCatalogText(2, "SHA");
    record.setCatalogInt(2001, 100);
    record.setCatalogBool(1000, true);
    record.setCatalogDouble(3002, 10.05);
    record.setCatalogLong(4000, 20260101);
    m_quotes->knowInstrument(record);
    execInScript(*m_strategy, "d = C.get_instrumentdetail('600000.SH')");
    const Keys keys = eval<Keys>("list(d)");
    // An ASSERT, not an EXPECT: the test must stop here on a wrong size, or the indexing below
    // could run past the end.
    ASSERT_EQ(keys.size(), 56u);
    EXPECT_EQ(Keys(keys.begin(), keys.begin() + 4), (Keys{"ExchangeID", "InstrumentID", "InstrumentName", "ProductID"}));
    EXPECT_EQ(keys[18], "FloatVolumn");
    EXPECT_EQ(keys[54], "tradingStatus");
    EXPECT_EQ(keys.back(), "ExtendInfo");
    const Keys extendKeys = eval<Keys>("list(d['ExtendInfo'])");
    ASSERT_EQ(extendKeys.size(), 27u);
    EXPECT_EQ(extendKeys.front(), "OptUnit");
    EXPECT_EQ(extendKeys.back(), "optType");
    EXPECT_EQ(eval<std::string>("d['InstrumentName']"), "浦发银行");
    EXPECT_EQ(eval<std::string>("d['ProductID']"), "SHA");
    // str() tells an int from a float, which would print as "1234.0". The fractions are dropped,
    // not rounded: 1234.9 gives 1234. Each volume appears under two spellings, and both must carry
    // the same value.
    EXPECT_EQ(eval<Keys>("[str(d[k]) for k in ('FloatVolumn', 'FloatVolume', 'TotalVolumn', 'TotalVolume')]"),
              (Keys{"1234", "1234", "29352170000", "29352170000"}));
    EXPECT_TRUE(eval<bool>("d['VolumeMultiple'] == 100 and d['IsTrading'] is True and d['IsRecent'] is False"));
    EXPECT_TRUE(eval<bool>("d['TradingDay'] == 20251219 and d['OpenDate'] == 19991110 and d['PreClose'] == 10.03"));
    EXPECT_TRUE(eval<bool>("d['SettlementPrice'] == 10.05 and d['ExtendInfo']['EndDelivDate'] == 20260101"));
    EXPECT_EQ(eval<std::string>("d['ExtendInfo']['optType']"), "");
}

TEST_F(CONTEXT_DATA_TEST, InstrumentDetailOfAnUnknownOrUnqualifiedCodeIsEmpty) {
    m_quotes->knowInstrument("SH", "600000");
    EXPECT_TRUE(eval<bool>("C.get_instrumentdetail('600000') == {}"));
    EXPECT_TRUE(eval<bool>("C.get_instrumentdetail('600001.SH') == {}"));
    // An empty text does not fall back to the context's own instrument here, although 600000.SH is
    // known; get_option_detail_data does fall back.
    EXPECT_TRUE(eval<bool>("C.get_instrumentdetail('') == {}"));
    // The same code with its market gives the full dictionary, so the empty results above come
    // from the texts passed and not from a missing record.
    EXPECT_EQ(eval<int>("len(C.get_instrumentdetail('600000.SH'))"), 56);
}

// A name is tested in its GBK form: 购 or C is a call, 沽 or P a put, both a call. Only a stock
// option's detail carries its type; the option dictionary tests every contract it gives.
TEST_F(CONTEXT_DATA_TEST, OptionTypeComesFromTheName) {
    struct Case {
        const char* market;
        const char* code;
        const char* name;
        const char* instrumentType;
        const char* optionType;
    };
    const Case cases[] = {{"SHO", "10009001", "50ETF购3月3000", "CALL", "CALL"},
                          {"SHO", "10009002", "50ETF沽3月3000", "PUT", "PUT"},
                          {"SZO", "90001", "CP", "CALL", "CALL"},
                          {"SHO", "10009003", "50ETF", "", ""},
                          {"IF", "IO2603-C-4000", "IO2603-C-4000", "", "CALL"},
                          {"IF", "IF2603", "IF2603", "", ""}};
    for (const Case& c : cases) {
        // The record must be known first: an unknown code gives {}, and looking up a key in that
        // would raise KeyError.
        m_quotes->knowInstrument(instrumentDetail(c.market, c.code, c.name));
        const std::string stock = std::string("'") + c.code + "." + c.market + "'";
        EXPECT_EQ(eval<std::string>("C.get_instrumentdetail(" + stock + ")['ExtendInfo']['optType']"), c.instrumentType)
            << c.name;
        EXPECT_EQ(eval<std::string>("C.get_option_detail_data(" + stock + ")['optType']"), c.optionType) << c.name;
    }
}

TEST_F(CONTEXT_DATA_TEST, OptionDetailOnlyForOptionAndFinancialFuturesMarkets) {
    kdservice::CInstrumentDetail option = instrumentDetail("IF", "IF2603", "IF2603");
    // A value that differs from the catalogue's 20260320, so the check below can tell which of the
    // two is read.
    option.ExpireDate = 1;
    option.setCatalogInt(2033, 20260320);
    option.setCatalogText(9, "000300");
    m_quotes->knowInstrument(option);
    m_quotes->knowInstrument(instrumentDetail("SH", "600000", "浦发银行"));
    m_quotes->knowInstrument(instrumentDetail("CFFEX", "IF2603", "IF2603"));
    execInScript(*m_strategy, "o = C.get_option_detail_data('IF2603.IF')");
    const Keys keys = eval<Keys>("list(o)");
    ASSERT_EQ(keys.size(), 27u);
    EXPECT_EQ(Keys(keys.begin(), keys.begin() + 5),
              (Keys{"ExchangeID", "InstrumentID", "ProductID", "OpenDate", "ExpireDate"}));
    EXPECT_EQ(keys.back(), "optType");
    EXPECT_EQ(eval<int>("o['ExpireDate']"), 20260320) << "the catalogue's expiry, not the member";
    EXPECT_EQ(eval<std::string>("o['OptUndlCode']"), "000300");
    EXPECT_EQ(eval<int>("len(C.get_option_detail_data('IF2603.CFFEX'))"), 27);
    EXPECT_TRUE(eval<bool>("C.get_option_detail_data('600000.SH') == {}")) << "an instrument the source knows";
    EXPECT_TRUE(eval<bool>("C.get_option_detail_data('IF2604.IF') == {}"));
    EXPECT_TRUE(eval<bool>("C.get_option_detail_data('') == {}")) << "the context's own 600000.SH";
}

TEST_F(CONTEXT_DATA_TEST, OptionDetailOfAnEmptyTextIsTheContextsOwn) {
    // The fallback uses the market and code the context holds at the time of the call, not those
    // the strategy was loaded with.
    onWork([&] {
        m_strategy->getContextInfo().market = "SHO";
        m_strategy->getContextInfo().stockcode = "10009001";
    });
    m_quotes->knowInstrument(instrumentDetail("SHO", "10009001", "50ETF购3月3000"));
    EXPECT_EQ(eval<std::string>("C.get_option_detail_data('')['InstrumentID']"), "10009001");
}

TEST_F(CONTEXT_DATA_TEST, TextThatIsNotUtf8RaisesAndNoDictionaryIsGiven) {
    // 0xC6 opens a two-byte UTF-8 sequence, but 0xD6 is no continuation byte, so decoding fails at
    // the first character. The error reaches the script instead of a dictionary with a damaged
    // name.
    m_quotes->knowInstrument(instrumentDetail("SH", "600000", "\xC6\xD6\xB7\xA2"));  // GBK
    EXPECT_EQ(eval<std::string>("raised(C.get_instrumentdetail, '600000.SH')"), "UnicodeDecodeError");
}

}  // namespace
