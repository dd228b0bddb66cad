// The instrument queries and the ETF information: the instrument document with its keys, order
// and types, the main contract, the security types, and the ETF's creation and redemption list.
#include "ReferenceDataFixture.h"

#include "corerecs/InstrumentDetail.h"
#include "utils/LogCapture.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cfloat>
#include <climits>
#include <utility>
#include <vector>

namespace tickhub_test {
namespace {

using bson::fromjson;

// The keys the client reads, in its order, with their element types.
using KeyTypes = std::vector<std::pair<std::string, bson::BSONType>>;
// Compared as a sequence, so a missing, extra, moved or retyped key fails the test. Spellings such
// as "FloatVolumn" differ from the record's own field FloatVolume and are part of what the client
// reads, so they must not be tidied up.
const KeyTypes kInstrumentKeys = {
    {"ExchangeID", bson::String}, {"InstrumentID", bson::String}, {"InstrumentName", bson::String},
    {"ProductID", bson::String}, {"ProductName", bson::String}, {"UnderlyingCode", bson::String},
    {"ExtendName", bson::String}, {"ExchangeCode", bson::String}, {"KolmCode", bson::String},
    {"UniCode", bson::String}, {"CreateDate", bson::NumberInt}, {"OpenDate", bson::NumberInt},
    {"ExpireDate", bson::NumberInt}, {"TradingDay", bson::NumberLong}, {"PreClose", bson::NumberDouble},
    {"SettlementPrice", bson::NumberDouble}, {"UpStopPrice", bson::NumberDouble},
    {"DownStopPrice", bson::NumberDouble}, {"FloatVolumn", bson::NumberDouble}, {"TotalVolumn", bson::NumberDouble},
    {"AccumulatedInterest", bson::NumberDouble}, {"LongMarginRatio", bson::NumberDouble},
    {"ShortMarginRatio", bson::NumberDouble}, {"PriceTick", bson::NumberDouble}, {"VolumeMultiple", bson::NumberInt},
    {"MainContract", bson::NumberInt}, {"MaxMarketOrderVolume", bson::NumberInt},
    {"MinMarketOrderVolume", bson::NumberInt}, {"MaxLimitOrderVolume", bson::NumberInt},
    {"MinLimitOrderVolume", bson::NumberInt}, {"MaxMarginSideAlgorithm", bson::NumberInt},
    {"DayCountFromIPO", bson::NumberInt}, {"LastVolume", bson::NumberInt}, {"InstrumentStatus", bson::NumberInt},
    {"IsTrading", bson::Bool}, {"IsRecent", bson::Bool}, {"IsContinuous", bson::Bool}, {"bNotProfitable", bson::Bool},
    {"bDualClass", bson::Bool}, {"secuCategory", bson::NumberInt}, {"secuAttri", bson::NumberInt},
    {"MaxMarketSellOrderVolume", bson::NumberInt}, {"MinMarketSellOrderVolume", bson::NumberInt},
    {"MaxLimitSellOrderVolume", bson::NumberInt}, {"MinLimitSellOrderVolume", bson::NumberInt},
    {"MaxFixedBuyOrderVol", bson::NumberInt}, {"MinFixedBuyOrderVol", bson::NumberInt},
    {"MaxFixedSellOrderVol", bson::NumberInt}, {"MinFixedSellOrderVol", bson::NumberInt},
    {"HSGTFlag", bson::NumberInt}, {"BondParValue", bson::NumberDouble}, {"QualifiedType", bson::NumberInt},
    {"PriceTickType", bson::NumberInt}, {"tradingStatus", bson::String}, {"ExtendInfo", bson::Object}};
// The nested "ExtendInfo" document, held to the same strict order and types. It is expected for a
// stock and a bare record too, not just for an option.
const KeyTypes kExtendInfoKeys = {
    {"OptUnit", bson::NumberDouble}, {"MarginUnit", bson::NumberDouble}, {"OptUndlCode", bson::String},
    {"OptUndlMarket", bson::String}, {"OptLotSize", bson::NumberInt}, {"OptExercisePrice", bson::NumberDouble},
    {"NeeqExeType", bson::NumberInt}, {"OptExchFixedMargin", bson::NumberDouble},
    {"OptExchMiniMargin", bson::NumberDouble}, {"Ccy", bson::String}, {"OptUndlRiskFreeRate", bson::NumberDouble},
    {"OptUndlHistoryRate", bson::NumberDouble}, {"EndDelivDate", bson::NumberLong},
    {"RegisteredCapital", bson::NumberInt}, {"MaxOrderPriceRange", bson::NumberDouble},
    {"MinOrderPriceRange", bson::NumberDouble}, {"VoteRightRatio", bson::NumberDouble},
    {"m_nMinRepurchaseDaysLimit", bson::NumberInt}, {"m_nMaxRepurchaseDaysLimit", bson::NumberInt},
    {"DeliveryYear", bson::NumberInt}, {"DeliveryMonth", bson::NumberInt}, {"ContractType", bson::NumberInt},
    {"ProductTradeQuota", bson::NumberInt}, {"ContractTradeQuota", bson::NumberInt},
    {"ProductOpenInterestQuota", bson::NumberInt}, {"ContractOpenInterestQuota", bson::NumberInt}};

// Walks the document in its stored order and keeps repeated keys, which a map would lose.
KeyTypes keyTypesOf(const bson::BSONObj& document) {
    KeyTypes found;
    for (bson::BSONObjIterator it(document); it.more();) {
        const bson::BSONElement element = it.next();
        found.emplace_back(element.fieldName(), element.type());
    }
    return found;
}

// The same walk without the types, for documents whose keys are codes and may occur twice.
std::vector<std::string> keysOf(const bson::BSONObj& document) {
    std::vector<std::string> keys;
    for (const auto& [key, type] : keyTypesOf(document)) keys.push_back(key);
    return keys;
}

// The BSON type follows from the C++ type of the value: a const char* becomes a string and a bool
// a Bool. That matters because the results are compared by bytes.
template <typename T>
bson::BSONObj resultDocument(const T& value) {
    bson::BSONObjBuilder result;
    result.append("result", value);
    return result.obj();
}

// The key is a parameter because the functions name the same kind of text differently:
// "stockCode", "codeMarket" or "marketCode".
bson::BSONObj codeParams(const char* key, const std::string& code) {
    bson::BSONObjBuilder params;
    params.append(key, code);
    return params.obj();
}

// Sets only the three identifying fields. The others keep what the record's constructor gives
// them, and a test adds those it needs.
std::shared_ptr<kdservice::CInstrumentDetail> instrument(const std::string& market, const std::string& code,
                                                         const std::string& name = "name") {
    auto detail = std::make_shared<kdservice::CInstrumentDetail>();
    detail->ExchangeID = market;
    detail->InstrumentID = code;
    detail->InstrumentName = name;
    return detail;
}

class InstrumentQueries : public ReferenceDataFixture {
protected:
    // The nested document points into the buffer of a temporary reply, so it is copied with
    // getOwned() before that reply goes away.
    bson::BSONObj detailOf(const std::string& code) {
        return resultOf("getInstrumentDetail", codeParams("stockCode", code))["result"].Obj().getOwned();
    }
};

TEST_F(InstrumentQueries, TheInstrumentDocumentHasTheClientsKeysInOrderWhateverTheKind) {
    // A stock with its renamed fields set, an option with its extended fields set, and a bare record.
    auto stock = instrument("SH", "600000");
    // The record's m_dUpStopPrice, m_dDownStopPrice and m_dPriceTick travel under the keys
    // UpStopPrice, DownStopPrice and PriceTick. The values differ from each other, so fields that
    // were mixed up would show.
    stock->m_dUpStopPrice = 11.03;
    stock->m_dDownStopPrice = 9.03;
    stock->m_dPriceTick = 0.01;
    stock->FloatVolume = 2.9e10;
    stock->TotalVolume = 3.1e10;
    stock->TradingDay = 20251219;
    stock->IsTrading = true;
    stock->tradingStatus = "T";
    auto option = instrument("SHO", "10009001");
    // These fields have to appear inside "ExtendInfo", not at the top level.
    option->OptUndlCode = "510050";
    option->OptExercisePrice = 3.0;
    option->EndDelivDate = 20260326;
    option->m_nMaxRepurchaseDaysLimit = 7;
    // The map is keyed by code.market, the same form as in the request. The last record is left as
    // constructed, without even its market and code.
    m_reference->m_instruments = {{"600000.SH", stock}, {"10009001.SHO", option},
                                  {"IF2603.IF", std::make_shared<kdservice::CInstrumentDetail>()}};

    for (const char* code : {"600000.SH", "10009001.SHO", "IF2603.IF"}) {
        const bson::BSONObj document = detailOf(code);
        EXPECT_EQ(keyTypesOf(document), kInstrumentKeys) << code;
        EXPECT_EQ(keyTypesOf(document["ExtendInfo"].Obj()), kExtendInfoKeys) << code;
    }
    const bson::BSONObj document = detailOf("600000.SH");
    EXPECT_EQ(document["InstrumentID"].String(), "600000");
    // Exact comparison of doubles is fine here: the values are carried through BSON as 64-bit
    // doubles and not calculated with.
    EXPECT_EQ(document["UpStopPrice"].Double(), 11.03);
    EXPECT_EQ(document["DownStopPrice"].Double(), 9.03);
    EXPECT_EQ(document["PriceTick"].Double(), 0.01);
    EXPECT_EQ(document["FloatVolumn"].Double(), 2.9e10);
    EXPECT_EQ(document["TotalVolumn"].Double(), 3.1e10);
    EXPECT_EQ(document["TradingDay"].Long(), 20251219);
    EXPECT_TRUE(document["IsTrading"].Bool());
    EXPECT_EQ(document["tradingStatus"].String(), "T");
    const bson::BSONObj extended = detailOf("10009001.SHO")["ExtendInfo"].Obj();
    EXPECT_EQ(extended["OptUndlCode"].String(), "510050");
    EXPECT_EQ(extended["OptExercisePrice"].Double(), 3.0);
    EXPECT_EQ(extended["EndDelivDate"].Long(), 20260326);
    EXPECT_EQ(extended["m_nMaxRepurchaseDaysLimit"].Int(), 7);
    // A record's unset limits travel unchanged.
    EXPECT_EQ(detailOf("IF2603.IF")["UpStopPrice"].Double(), DBL_MAX);
}

TEST_F(InstrumentQueries, AnInstrumentTheDataSourceLacksGivesAnEmptyDocument) {
    struct Case {
        const char* code;
        Asked asked;  // of the data source
    };
    // Only a text with exactly one dot is split. No dot, or a second one as in IF.CFFEX.X, gives
    // an empty market and code, and the data source is still asked with that pair.
    const Case cases[] = {{"600001.SH", {"SH", "600001"}}, {"600000", {"", ""}}, {"IF.CFFEX.X", {"", ""}}};
    for (const Case& c : cases) {
        EXPECT_TRUE(sameBytes(resultOf("getInstrumentDetail", codeParams("stockCode", c.code)),
                              fromjson(R"({"result": {}})")))
            << c.code;
        // The asks pile up over the cases, so the last one belongs to the request just made.
        EXPECT_EQ(m_reference->instrumentAsks().back(), c.asked) << c.code;
    }
}

TEST_F(InstrumentQueries, TheMainContractIsAskedWithTheTextCutAtItsFirstDot) {
    struct Case {
        const char* text;
        const char* result;
        std::vector<Asked> asked;  // (market, code) of the quote source
    };
    // Unlike the instrument query, this one accepts more dots: IF.CFFEX.X gives code IF and market
    // CFFEX.X. A text without a dot serves as both market and code. If either part is empty, as in
    // ".SH" or "IF.", the quote source is not asked and the result is the empty string.
    const Case cases[] = {
        {"IF.CFFEX.X", "main:IF.CFFEX.X", {{"CFFEX.X", "IF"}}},
        {"600000", "main:600000.600000", {{"600000", "600000"}}},
        {"rb.SF", "main:rb.SF", {{"SF", "rb"}}},
        {".SH", "", {}},
        {"IF.", "", {}},
        {"", "", {}},
    };
    // The expected asks are gathered as the cases run, because the quote source keeps its own
    // list. A case that must ask nothing is thus checked too: the list has to stay as it was.
    std::vector<Asked> asked;
    for (const Case& c : cases) {
        EXPECT_TRUE(sameBytes(resultOf("getMainContract", codeParams("codeMarket", c.text)),
                              resultDocument(c.result)))
            << c.text;
        asked.insert(asked.end(), c.asked.begin(), c.asked.end());
        EXPECT_EQ(m_quotes->mainContractAsks(), asked) << c.text;
    }
}

class StockTypes : public InstrumentQueries {
protected:
    // Loads the classifier with a small table and makes four instruments known to the quote
    // source. A failed parse stops the test, since the type checks would mean nothing without the
    // table.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstrumentQueries::SetUp());
        // The patterns overlap on purpose: 510050 fits both 51#### and 510###, so one code can
        // carry two types. The last row lists 600000 alone under the largest int32, which gives
        // the request without a tag one code that matches and others that do not.
        ASSERT_TRUE(classifier().parse("market SH 0\n"
                                       "stock 100003 SH 60####\n"
                                       "stock 100004 SH 51####\n"
                                       "stock 100005 SH 000###\n"
                                       "stock 100013 SH 510###\n"
                                       "stock 2147483647 SH 600000\n")
                        .isSuccess());
        // 700000.SH is known here but fits no pattern in the table. 600001.SH fits 60#### but is
        // left out, so the two sources can be told apart.
        for (const char* code : {"600000.SH", "510050.SH", "000001.SH", "700000.SH"})
            m_quotes->m_instruments[code] = std::make_shared<kdservice::CInstrumentDetail>();
    }
    // The classifier is shared by the whole process, so the table is emptied again; otherwise it
    // would leak into tests that run later.
    void TearDown() override {
        classifier().parse("");
        InstrumentQueries::TearDown();
    }
    // Gives the single shared instance, so what is parsed here is what other users of the
    // singleton in this process see.
    static kdservice::StockTypeCenter& classifier() {
        return *utils::CSingletonT<kdservice::StockTypeCenter>::instance();
    }
};

TEST_F(StockTypes, TheFourFlagsOfAnInstrumentTheQuoteSourceKnows) {
    struct Case {
        const char* code;
        const char* result;
    };
    // 510050.SH fits two patterns and so is both fund and etf. 700000.SH is known but fits none,
    // which gives four false flags, not an empty document. The empty document is for a code the
    // quote source does not know or that does not have exactly one dot.
    const Case cases[] = {
        {"600000.SH", R"({"result": {"index": false, "stock": true, "fund": false, "etf": false}})"},
        {"510050.SH", R"({"result": {"index": false, "stock": false, "fund": true, "etf": true}})"},
        {"000001.SH", R"({"result": {"index": true, "stock": false, "fund": false, "etf": false}})"},
        {"700000.SH", R"({"result": {"index": false, "stock": false, "fund": false, "etf": false}})"},
        // The classifier knows it as a stock, the quote source does not know it.
        {"600001.SH", R"({"result": {}})"},
        {"600000", R"({"result": {}})"},
        {"600000.SH.X", R"({"result": {}})"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameBytes(resultOf("getStockType", codeParams("marketCode", c.code)), fromjson(c.result))) << c.code;
}

TEST_F(StockTypes, IsStockTypeAsksTheDataSourceWithTheTagAsGiven) {
    struct Case {
        const char* params;
        bool result;
    };
    // 600000.SH is in the 60#### row, so 100003 holds and 100004 does not. Without a tag,
    // 600000.SH is true only through its row for the largest int32, and 600001.SH has no such row.
    // A code without a market and a missing "marketCode" both give false, not an error.
    const Case cases[] = {
        {R"({"marketCode": "600000.SH", "tag": 100003})", true},
        {R"({"marketCode": "600000.SH", "tag": 100004})", false},
        {R"({"marketCode": "510050.SH", "tag": 100013})", true},
        // Not known to the quote source: the data source alone decides.
        {R"({"marketCode": "600001.SH", "tag": 100003})", true},
        // Without "tag" the largest int32 is asked for.
        {R"({"marketCode": "600000.SH"})", true},
        {R"({"marketCode": "600001.SH"})", false},
        {R"({"marketCode": "600000", "tag": 100003})", false},
        {R"({"tag": 100003})", false},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameBytes(resultOf("isStockType", fromjson(c.params)), resultDocument(c.result))) << c.params;
}

TEST_F(StockTypes, WithoutAQuoteSourceTheMainContractAndTheTypesAreEmptyWithAWarning) {
    utils::ScopedLogCapture log;
    // The table and the known instruments are still in place, so 600000.SH would have its flags if
    // a source were set. The empty answers come from the missing source alone.
    server().setQuoteSubscriber(nullptr);
    EXPECT_TRUE(sameBytes(resultOf("getMainContract", codeParams("codeMarket", "IF.CFFEX")),
                          fromjson(R"({"result": ""})")));
    EXPECT_TRUE(sameBytes(resultOf("getStockType", codeParams("marketCode", "600000.SH")),
                          fromjson(R"({"result": {}})")));
    // The warning names the function and the code as asked. The count is asserted before the first
    // entry is read, as indexing an empty list is undefined.
    for (const char* line : {"getMainContract IF.CFFEX: no quote source", "getStockType 600000.SH: no quote source"}) {
        ASSERT_EQ(log.matching(line).size(), 1u) << line;
        EXPECT_EQ(log.matching(line)[0].level, log4cxx::Level::WARN_INT) << line;
    }
}

// The record is held by a boost pointer, unlike the std one used for instruments; the two kinds do
// not convert into each other, so the helpers cannot be made alike without changing the records.
boost::shared_ptr<kdservice::ETFDetail> etf(const std::string& market, const std::string& code, double nav) {
    auto made = boost::make_shared<kdservice::ETFDetail>();
    made->etfExchID = market;
    made->etfCode = code;
    made->nav = nav;
    return made;
}

// Market, code and volume vary; the three replacement values are fixed and have to agree with the
// expected component document in the test of the listed ETF.
boost::shared_ptr<kdservice::ETFComponent> component(const std::string& market, const std::string& code, int volume) {
    auto made = boost::make_shared<kdservice::ETFComponent>();
    made->componentExchID = market;
    made->componentCode = code;
    made->componentVolume = volume;
    made->ReplaceFlag = 1;
    made->ReplaceRatio = 0.1;
    made->ReplaceBalance = 2.5;
    return made;
}

class EtfInfo : public InstrumentQueries {
protected:
    // As with detailOf, the copy is needed because the document lies inside a temporary reply. A
    // code that is not found gives an empty document here, not a failure.
    bson::BSONObj etfOf(const std::string& code) {
        return resultOf("getEtfInfo", codeParams("stockCode", code))["result"].Obj().getOwned();
    }
};

TEST_F(EtfInfo, AListedEtfHasTheClientsKeysAndOneEntryPerComponent) {
    auto listed = etf("SH", "510050", 3.1);
    listed->cashBalance = 1234.5;
    listed->reportUnit = 900000;
    // Above the int32 maximum of 2147483647, so a creation limit cut to 32 bits would not come
    // back as the same number.
    listed->creationLimit = 3000000000LL;
    listed->tradingDay = 20251219;
    // A repeated component repeats its key; an empty entry is left out.
    listed->components = {component("SH", "600000", 5000), nullptr, component("SZ", "000001", 300),
                          component("SH", "600000", 700)};
    // The same code is listed in two markets with the other market first. A search by code alone
    // would stop at the first entry and return a nav of 9.9 instead of 3.1.
    m_reference->m_etfs = {etf("SZ", "510050", 9.9), listed};
    // The ETF record is given no name; the "name" in the answer is taken from the instrument
    // record of the same code and market.
    m_reference->m_instruments["510050.SH"] = instrument("SH", "510050", "50ETF");

    const bson::BSONObj document = etfOf("510050.SH");
    // The order counts here too: "name" stands between the ETF's own fields although it comes from
    // another record. Both limits are 64-bit, while the report unit and the days are int32.
    const KeyTypes keys = {
        {"etfCode", bson::String}, {"etfExchID", bson::String}, {"cashBalance", bson::NumberDouble},
        {"maxCashRatio", bson::NumberDouble}, {"reportUnit", bson::NumberInt}, {"name", bson::String},
        {"navPerCU", bson::NumberDouble}, {"nav", bson::NumberDouble}, {"ecc", bson::NumberDouble},
        {"needPublish", bson::NumberInt}, {"enableCreation", bson::NumberInt}, {"enableRedemption", bson::NumberInt},
        {"creationLimit", bson::NumberLong}, {"redemptionLimit", bson::NumberLong}, {"type", bson::NumberInt},
        {"tradingDay", bson::NumberInt}, {"preTradingDay", bson::NumberInt}, {"stocks", bson::Object}};
    EXPECT_EQ(keyTypesOf(document), keys);
    EXPECT_EQ(document["etfExchID"].String(), "SH");  // the market decides between the two lists
    EXPECT_EQ(document["nav"].Double(), 3.1);
    EXPECT_EQ(document["name"].String(), "50ETF");
    EXPECT_EQ(document["creationLimit"].Long(), 3000000000LL);
    const bson::BSONObj stocks = document["stocks"].Obj();
    // The components keep their order and are not merged, so 600000.SH appears twice. A lookup by
    // key would reach only one of the two, which is why the keys are walked instead.
    EXPECT_EQ(keysOf(stocks), (std::vector<std::string>{"600000.SH", "000001.SZ", "600000.SH"}));
    // The first entry still has volume 5000, so the later one with 700 did not overwrite it.
    EXPECT_TRUE(sameBytes(stocks.firstElement().Obj(),
                          fromjson(R"({"componentExchID": "SH", "componentCode": "600000", "componentVolume": 5000,
                                       "ReplaceFlag": 1, "ReplaceRatio": 0.1, "ReplaceBalance": 2.5})")));
}

TEST_F(EtfInfo, MissingPartsLeaveTheirKeysEmpty) {
    // This ETF has no components and no instrument record, and the rest of its document must still
    // be filled.
    m_reference->m_etfs = {etf("SH", "510300", 4.0)};
    const bson::BSONObj document = etfOf("510300.SH");
    EXPECT_EQ(document["name"].String(), "");  // no instrument record
    // The key is present with an empty document as its value, so a client can read it without
    // checking first.
    EXPECT_TRUE(sameBytes(document["stocks"].Obj(), bson::BSONObj()));
    EXPECT_EQ(document["nav"].Double(), 4.0);

    // These differ from the listed 510300.SH by another market, no market, a second dot, another
    // code and a lower-case market. None is matched loosely, and the answer is an empty document.
    for (const char* code : {"510300.SZ", "510300", "510300.SH.X", "510301.SH", "510300.sh"})
        EXPECT_TRUE(sameBytes(etfOf(code), bson::BSONObj())) << code;
}

TEST_F(EtfInfo, TheConvertibleBondFunctionsAnswerEmpty) {
    // A record with the requested market and code is present, and the answer stays empty all the
    // same.
    m_reference->m_etfs = {etf("SH", "110059", 1.0)};
    EXPECT_TRUE(sameBytes(call("getChangeBondInfo", codeParams("stockCode", "110059.SH")),
                          fromjson(R"({"status": 0, "params": {"result": {}}})")));
    // This reply has no "result" key at all, whereas getChangeBondInfo returns one holding an
    // empty document; the comparison by bytes keeps the two forms apart.
    EXPECT_TRUE(sameBytes(call("downChangeBondData", bson::BSONObj()), fromjson(R"({"status": 0, "params": {}})")));
}

}  // namespace
}  // namespace tickhub_test
