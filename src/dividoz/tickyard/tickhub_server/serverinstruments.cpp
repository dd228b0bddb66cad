// The instrument queries of the quote server: the instrument record, the main contract of a
// futures product and the security types of an instrument, answered at once from the data source,
// the quote source and the classifier. They keep nothing between calls.
#include "ipythonapiserver.h"

#include "codetext.h"
#include "corerecs/InstrumentDetail.h"
#include "feedwell/ReferenceData.h"
#include "quoter/IQuoteSub.h"
#include "rpcvalues.h"
#include "serverlog.h"
#include "utils/Log.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <cstdint>

namespace se {
namespace {

using kdservice::writeResult;

// The option, bond and futures fields of the record, in the client's order.
bson::BSONObj extendInfoOf(const kdservice::CInstrumentDetail& d) {
    // The result is a nested document that instrumentDocumentOf stores under "ExtendInfo". The
    // quoted keys, not the member names, are what the client reads, so a member can be renamed
    // freely but a key cannot.
    bson::BSONObjBuilder b;
    writeResult(b, "OptUnit", d.OptUnit);
    writeResult(b, "MarginUnit", d.MarginUnit);
    writeResult(b, "OptUndlCode", d.OptUndlCode);
    writeResult(b, "OptUndlMarket", d.OptUndlMarket);
    writeResult(b, "OptLotSize", d.OptLotSize);
    writeResult(b, "OptExercisePrice", d.OptExercisePrice);
    writeResult(b, "NeeqExeType", d.NeeqExeType);
    writeResult(b, "OptExchFixedMargin", d.OptExchFixedMargin);
    writeResult(b, "OptExchMiniMargin", d.OptExchMiniMargin);
    writeResult(b, "Ccy", d.Ccy);
    writeResult(b, "OptUndlRiskFreeRate", d.OptUndlRiskFreeRate);
    writeResult(b, "OptUndlHistoryRate", d.OptUndlHistoryRate);
    // The cast fixes the type handed to writeResult at long long, whatever integer type the record
    // declares; TradingDay is treated the same way in instrumentDocumentOf.
    writeResult(b, "EndDelivDate", static_cast<long long>(d.EndDelivDate));
    writeResult(b, "RegisteredCapital", d.RegisteredCapital);
    writeResult(b, "MaxOrderPriceRange", d.MaxOrderPriceRange);
    writeResult(b, "MinOrderPriceRange", d.MinOrderPriceRange);
    writeResult(b, "VoteRightRatio", d.VoteRightRatio);
    // These two keys carry the m_n prefix of their members, unlike the other keys here, and
    // clients see them in that form.
    writeResult(b, "m_nMinRepurchaseDaysLimit", d.m_nMinRepurchaseDaysLimit);
    writeResult(b, "m_nMaxRepurchaseDaysLimit", d.m_nMaxRepurchaseDaysLimit);
    writeResult(b, "DeliveryYear", d.DeliveryYear);
    writeResult(b, "DeliveryMonth", d.DeliveryMonth);
    writeResult(b, "ContractType", d.ContractType);
    writeResult(b, "ProductTradeQuota", d.ProductTradeQuota);
    writeResult(b, "ContractTradeQuota", d.ContractTradeQuota);
    writeResult(b, "ProductOpenInterestQuota", d.ProductOpenInterestQuota);
    writeResult(b, "ContractOpenInterestQuota", d.ContractOpenInterestQuota);
    return b.obj();
}

// The record under the client's keys, in its order, the values unchanged.
bson::BSONObj instrumentDocumentOf(const kdservice::CInstrumentDetail& d) {
    // Fields are appended one by one, so the order of these calls is the order of the keys in the
    // document. A new field belongs where the client expects it.
    bson::BSONObjBuilder b;
    writeResult(b, "ExchangeID", d.ExchangeID);
    writeResult(b, "InstrumentID", d.InstrumentID);
    writeResult(b, "InstrumentName", d.InstrumentName);
    writeResult(b, "ProductID", d.ProductID);
    writeResult(b, "ProductName", d.ProductName);
    writeResult(b, "UnderlyingCode", d.UnderlyingCode);
    writeResult(b, "ExtendName", d.ExtendName);
    writeResult(b, "ExchangeCode", d.ExchangeCode);
    writeResult(b, "KolmCode", d.KolmCode);
    writeResult(b, "UniCode", d.UniCode);
    writeResult(b, "CreateDate", d.CreateDate);
    writeResult(b, "OpenDate", d.OpenDate);
    writeResult(b, "ExpireDate", d.ExpireDate);
    writeResult(b, "TradingDay", static_cast<long long>(d.TradingDay));
    writeResult(b, "PreClose", d.PreClose);
    writeResult(b, "SettlementPrice", d.SettlementPrice);
    // Here key and member differ: the two stop prices and PriceTick drop the m_d prefix of the
    // record's members.
    writeResult(b, "UpStopPrice", d.m_dUpStopPrice);
    writeResult(b, "DownStopPrice", d.m_dDownStopPrice);
    // The keys are spelled FloatVolumn and TotalVolumn while the members are FloatVolume and
    // TotalVolume. Changing a key to match its member would hide the value from clients that look
    // it up by the present spelling.
    writeResult(b, "FloatVolumn", d.FloatVolume);
    writeResult(b, "TotalVolumn", d.TotalVolume);
    writeResult(b, "AccumulatedInterest", d.AccumulatedInterest);
    writeResult(b, "LongMarginRatio", d.LongMarginRatio);
    writeResult(b, "ShortMarginRatio", d.ShortMarginRatio);
    writeResult(b, "PriceTick", d.m_dPriceTick);
    writeResult(b, "VolumeMultiple", d.VolumeMultiple);
    writeResult(b, "MainContract", d.MainContract);
    writeResult(b, "MaxMarketOrderVolume", d.MaxMarketOrderVolume);
    writeResult(b, "MinMarketOrderVolume", d.MinMarketOrderVolume);
    writeResult(b, "MaxLimitOrderVolume", d.MaxLimitOrderVolume);
    writeResult(b, "MinLimitOrderVolume", d.MinLimitOrderVolume);
    writeResult(b, "MaxMarginSideAlgorithm", d.MaxMarginSideAlgorithm);
    writeResult(b, "DayCountFromIPO", d.DayCountFromIPO);
    writeResult(b, "LastVolume", d.LastVolume);
    writeResult(b, "InstrumentStatus", d.InstrumentStatus);
    writeResult(b, "IsTrading", d.IsTrading);
    writeResult(b, "IsRecent", d.IsRecent);
    writeResult(b, "IsContinuous", d.IsContinuous);
    writeResult(b, "bNotProfitable", d.bNotProfitable);
    writeResult(b, "bDualClass", d.bDualClass);
    writeResult(b, "secuCategory", d.secuCategory);
    writeResult(b, "secuAttri", d.secuAttri);
    writeResult(b, "MaxMarketSellOrderVolume", d.MaxMarketSellOrderVolume);
    writeResult(b, "MinMarketSellOrderVolume", d.MinMarketSellOrderVolume);
    writeResult(b, "MaxLimitSellOrderVolume", d.MaxLimitSellOrderVolume);
    writeResult(b, "MinLimitSellOrderVolume", d.MinLimitSellOrderVolume);
    writeResult(b, "MaxFixedBuyOrderVol", d.MaxFixedBuyOrderVol);
    writeResult(b, "MinFixedBuyOrderVol", d.MinFixedBuyOrderVol);
    writeResult(b, "MaxFixedSellOrderVol", d.MaxFixedSellOrderVol);
    writeResult(b, "MinFixedSellOrderVol", d.MinFixedSellOrderVol);
    writeResult(b, "HSGTFlag", d.HSGTFlag);
    writeResult(b, "BondParValue", d.BondParValue);
    writeResult(b, "QualifiedType", d.QualifiedType);
    writeResult(b, "PriceTickType", d.PriceTickType);
    writeResult(b, "tradingStatus", d.tradingStatus);
    // The second group of fields goes in as one sub-document, so a client reaches OptUnit through
    // ExtendInfo and not at the top level.
    writeResult(b, "ExtendInfo", extendInfoOf(d));
    return b.obj();
}

// The security types the client asks about, with the classifier's ids.
struct StockTypeFlag {
    // The key under which getStockType writes the classifier's answer.
    const char* key;
    // The id handed to isTypedStock for that key.
    int typeId;
};
// getStockType walks this table in order and writes one entry per row, so a further row adds a key
// to its answer without other changes.
constexpr StockTypeFlag kStockTypeFlags[] = {{"index", 100005}, {"stock", 100003}, {"fund", 100004}, {"etf", 100013}};

}  // namespace

// A code that does not split asks for the empty market and code.
bool IPythonApiServer::getInstrumentDetail(std::string stockCode, bson::BSONObj& result, long long,
                                           kdservice::ConnectionPtr) {
    // The split result is not checked, so the lookup below runs in either case. For 600000.SH it
    // gets market SH and code 600000.
    std::string market, code;
    splitCodeMarket(stockCode, market, code);
    const std::shared_ptr<kdservice::CInstrumentDetail> detail = kolm::getCInstrumentDetailPtr(market, code);
    // Without a record the result stays as the caller passed it and the call still returns true,
    // so a client recognises an unknown instrument by the missing fields, not by a failed call.
    if (detail) result = instrumentDocumentOf(*detail);
    return true;
}

// Split at the first dot; a text without one is both code and market.
bool IPythonApiServer::getMainContract(std::string codeMarket, std::string& result, long long,
                                       kdservice::ConnectionPtr) {
    // For "rb.SF" the dot is at 2, giving code "rb" and market "SF"; "a.b.c" gives code "a" and
    // market "b.c". Without a dot find returns npos, and substr(0, npos) takes the whole text as
    // the code.
    const std::size_t dot = codeMarket.find('.');
    const std::string code = codeMarket.substr(0, dot);
    const std::string market = dot == std::string::npos ? codeMarket : codeMarket.substr(dot + 1);
    // "rb." leaves the market empty, ".SF" the code, and an empty text both; such requests end
    // here with the result unchanged. For "rb." substr starts exactly at the end of the text,
    // which is allowed and yields an empty string.
    if (code.empty() || market.empty()) return true;
    // The local shared pointer keeps the source alive until the call ends, even if the server
    // drops its own reference meanwhile.
    const std::shared_ptr<quoter::IQuoteSub> source = quoteSubscriber();
    if (!source) {
        KD_LOG_WARN(serverLogger(), "IPythonApiServer::getMainContract {}: no quote source, no main contract",
                    codeMarket);
        return true;
    }
    result = source->getMainContract(market, code);
    return true;
}

// Only an instrument the quote source knows is classified.
bool IPythonApiServer::getStockType(std::string marketCode, bson::BSONObj& result, long long,
                                    kdservice::ConnectionPtr) {
    std::string market, code;
    // A text that cannot be split returns before the source is asked for, so it leaves no WARN
    // line and no flags.
    if (!splitCodeMarket(marketCode, market, code)) return true;
    const std::shared_ptr<quoter::IQuoteSub> source = quoteSubscriber();
    if (!source) {
        KD_LOG_WARN(serverLogger(), "IPythonApiServer::getStockType {}: no quote source, no types", marketCode);
        return true;
    }
    // An unknown instrument gets no flags at all, which a client can tell apart from a known one
    // that is none of the listed types.
    if (!source->findStock(market, code)) return true;
    const kdservice::StockTypeCenter& classifier = *utils::CSingletonT<kdservice::StockTypeCenter>::instance();
    bson::BSONObjBuilder flags;
    // The type ids are independent questions, not a choice of one, so several flags may be set for
    // the same instrument.
    for (const StockTypeFlag& flag : kStockTypeFlags)
        writeResult(flags, flag.key, classifier.isTypedStock(flag.typeId, market, code));
    // The result is assigned only after the whole table has been written, so a partly filled
    // document is not handed out.
    result = flags.obj();
    return true;
}

// Asks about a single type whose id the caller supplies, so it is not limited to the ids in
// kStockTypeFlags. Unlike getStockType it does not need a quote source and does not check that the
// instrument is known; the answer comes straight from kolm::isTypedStock.
bool IPythonApiServer::isStockType(std::string marketCode, int tag, bool& result, long long,
                                   kdservice::ConnectionPtr) {
    std::string market, code;
    if (splitCodeMarket(marketCode, market, code)) result = kolm::isTypedStock(tag, market, code);
    return true;
}

}  // namespace se
