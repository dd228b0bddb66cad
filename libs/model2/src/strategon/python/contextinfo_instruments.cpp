// The static data of one instrument as dictionaries of the context: get_instrumentdetail and
// get_option_detail_data. Both read the instrument record of the context's quote subscriber and
// copy its values, in a fixed key order, into a new dict.
#include "corerecs/InstrumentDetail.h"
#include "function/pyfunction.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace py = pybind11;

namespace se {
namespace {

using kdservice::CInstrumentDetail;

// Where the value of a key comes from: a catalogue getter of the record, by kind and id, or a
// plain member read by a function of its own.
enum class From { Text, Int, Double, Bool, Long, Member };

struct Key {
    const char* name;
    From from;
    int id;
    py::object (*member)(const CInstrumentDetail&);
};

constexpr Key text(const char* name, int id) { return {name, From::Text, id, nullptr}; }
constexpr Key integer(const char* name, int id) { return {name, From::Int, id, nullptr}; }
constexpr Key real(const char* name, int id) { return {name, From::Double, id, nullptr}; }
constexpr Key flag(const char* name, int id) { return {name, From::Bool, id, nullptr}; }
constexpr Key longInteger(const char* name, int id) { return {name, From::Long, id, nullptr}; }
constexpr Key member(const char* name, py::object (*read)(const CInstrumentDetail&)) {
    return {name, From::Member, 0, read};
}

py::object exchangeId(const CInstrumentDetail& r) { return py::cast(r.ExchangeID); }
py::object instrumentId(const CInstrumentDetail& r) { return py::cast(r.InstrumentID); }
py::object instrumentName(const CInstrumentDetail& r) { return py::cast(r.InstrumentName); }
py::object openDate(const CInstrumentDetail& r) { return py::cast(r.OpenDate); }
py::object expireDate(const CInstrumentDetail& r) { return py::cast(r.ExpireDate); }
py::object tradingDay(const CInstrumentDetail& r) { return py::cast(r.TradingDay); }
py::object preClose(const CInstrumentDetail& r) { return py::cast(r.PreClose); }
py::object upStopPrice(const CInstrumentDetail& r) { return py::cast(r.m_dUpStopPrice); }
py::object downStopPrice(const CInstrumentDetail& r) { return py::cast(r.m_dDownStopPrice); }
py::object priceTick(const CInstrumentDetail& r) { return py::cast(r.m_dPriceTick); }
py::object floatShares(const CInstrumentDetail& r) { return py::cast(wholeShares(r.getFloatVolume())); }
py::object totalShares(const CInstrumentDetail& r) { return py::cast(wholeShares(r.getTotalVolume())); }
py::object secuCategory(const CInstrumentDetail& r) { return py::cast(r.secuCategory); }
py::object secuAttri(const CInstrumentDetail& r) { return py::cast(r.secuAttri); }

const Key kInstrumentKeys[] = {
    member("ExchangeID", exchangeId),
    member("InstrumentID", instrumentId),
    member("InstrumentName", instrumentName),
    text("ProductID", 2),
    text("ProductName", 3),
    text("UnderlyingCode", 4),
    text("ExtendName", 1),
    text("ExchangeCode", 5),
    text("KolmCode", 6),
    text("UniCode", 7),
    integer("CreateDate", 2000),
    member("OpenDate", openDate),
    member("ExpireDate", expireDate),
    member("TradingDay", tradingDay),
    member("PreClose", preClose),
    real("SettlementPrice", 3002),
    member("UpStopPrice", upStopPrice),
    member("DownStopPrice", downStopPrice),
    member("FloatVolumn", floatShares),
    member("TotalVolumn", totalShares),
    member("FloatVolume", floatShares),
    member("TotalVolume", totalShares),
    real("AccumulatedInterest", 3003),
    real("LongMarginRatio", 3004),
    real("ShortMarginRatio", 3005),
    member("PriceTick", priceTick),
    integer("VolumeMultiple", 2001),
    integer("MainContract", 2002),
    integer("MaxMarketOrderVolume", 2006),
    integer("MinMarketOrderVolume", 2007),
    integer("MaxLimitOrderVolume", 2008),
    integer("MinLimitOrderVolume", 2009),
    integer("MaxMarginSideAlgorithm", 2003),
    integer("DayCountFromIPO", 2004),
    integer("LastVolume", 2005),
    integer("InstrumentStatus", 2034),
    flag("IsTrading", 1000),
    flag("IsRecent", 1001),
    flag("bNotProfitable", 1003),
    flag("bDualClass", 1004),
    member("secuCategory", secuCategory),
    member("secuAttri", secuAttri),
    integer("MaxMarketSellOrderVolume", 2010),
    integer("MinMarketSellOrderVolume", 2011),
    integer("MaxLimitSellOrderVolume", 2012),
    integer("MinLimitSellOrderVolume", 2013),
    integer("MaxFixedBuyOrderVol", 2014),
    integer("MinFixedBuyOrderVol", 2015),
    integer("MaxFixedSellOrderVol", 2016),
    integer("MinFixedSellOrderVol", 2017),
    integer("HSGTFlag", 2018),
    real("BondParValue", 3001),
    integer("QualifiedType", 2019),
    integer("PriceTickType", 2020),
    text("tradingStatus", 8),
};

// The "ExtendInfo" of get_instrumentdetail, before its "optType".
const Key kExtendInfoKeys[] = {
    real("OptUnit", 3006),
    real("MarginUnit", 3007),
    text("OptUndlCode", 9),
    text("OptUndlMarket", 10),
    integer("OptLotSize", 2032),
    real("OptExercisePrice", 3008),
    integer("NeeqExeType", 2021),
    real("OptExchFixedMargin", 3009),
    real("OptExchMiniMargin", 3010),
    text("Ccy", 11),
    real("OptUndlRiskFreeRate", 3011),
    real("OptUndlHistoryRate", 3012),
    longInteger("EndDelivDate", 4000),
    integer("RegisteredCapital", 2022),
    real("MaxOrderPriceRange", 3013),
    real("MinOrderPriceRange", 3014),
    real("VoteRightRatio", 3000),
    integer("MinRepurchaseDaysLimit", 2023),
    integer("MaxRepurchaseDaysLimit", 2024),
    integer("ProductTradeQuota", 2028),
    integer("ContractTradeQuota", 2029),
    integer("ProductOpenInterestQuota", 2030),
    integer("ContractOpenInterestQuota", 2031),
    integer("DeliveryYear", 2025),
    integer("DeliveryMonth", 2026),
    integer("ContractType", 2027),
};

// get_option_detail_data before its "optType". Its expiry is the catalogue's, not the member
// that get_instrumentdetail gives.
const Key kOptionKeys[] = {
    member("ExchangeID", exchangeId),
    member("InstrumentID", instrumentId),
    text("ProductID", 2),
    member("OpenDate", openDate),
    integer("ExpireDate", 2033),
    member("PreClose", preClose),
    real("SettlementPrice", 3002),
    member("UpStopPrice", upStopPrice),
    member("DownStopPrice", downStopPrice),
    real("LongMarginRatio", 3004),
    real("ShortMarginRatio", 3005),
    member("PriceTick", priceTick),
    integer("VolumeMultiple", 2001),
    integer("MaxMarketOrderVolume", 2006),
    integer("MinMarketOrderVolume", 2007),
    integer("MaxLimitOrderVolume", 2008),
    integer("MinLimitOrderVolume", 2009),
    real("OptUnit", 3006),
    real("MarginUnit", 3007),
    text("OptUndlCode", 9),
    text("OptUndlMarket", 10),
    real("OptExercisePrice", 3008),
    integer("NeeqExeType", 2021),
    real("OptUndlRiskFreeRate", 3011),
    real("OptUndlHistoryRate", 3012),
    longInteger("EndDelivDate", 4000),
};

py::object valueOf(const CInstrumentDetail& record, const Key& key) {
    switch (key.from) {
        case From::Text: return py::cast(record.getCatalogText(key.id));  // strict UTF-8: a bad text raises
        case From::Int: return py::cast(record.getCatalogInt(key.id));
        case From::Double: return py::cast(record.getCatalogDouble(key.id));
        case From::Bool: return py::cast(record.getCatalogBool(key.id));
        case From::Long: return py::cast(record.getCatalogLong(key.id));
        case From::Member: break;
    }
    return key.member(record);
}

template <size_t N>
void fill(py::dict& dict, const CInstrumentDetail& record, const Key (&keys)[N]) {
    for (const Key& key : keys) dict[key.name] = valueOf(record, key);
}

// "CALL" or "PUT" as the GBK form of the name tells (a name that passes both is a call), else "".
const char* optionType(const std::string& name) {
    const std::string gbk = utf8ToGbkCopy(name);
    if (isCallOptionName(gbk)) return "CALL";
    if (isPutOptionName(gbk)) return "PUT";
    return "";
}

}  // namespace

std::shared_ptr<CInstrumentDetail> findInstrument(const ContextInfo& context, const std::string& market,
                                                  const std::string& code) {
    const auto subscriber = context.quote_subscriber.get();
    return subscriber ? subscriber->getInstrumentDetail(market, code) : nullptr;
}

int64_t wholeShares(double count) {
    if (std::isnan(count)) return 0;
    constexpr double kLimit = 9223372036854775807.0;  // 2^63
    if (count >= kLimit) return std::numeric_limits<int64_t>::max();
    if (count <= -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(count);
}

namespace contextmethods {

// ContextInfo.get_instrumentdetail("code.market"): the instrument's record; {} when the quote
// subscriber does not know it (a code without market included). Its option type is set for
// instruments of the stock-option markets only.
py::dict getInstrumentDetail(const ContextInfo& context, const std::string& stockCode) {
    std::string market, code;
    splitStockCode(stockCode, market, code);  // without a market both stay empty, and nothing is found
    py::dict result;
    const auto record = findInstrument(context, market, code);
    if (!record) return result;
    fill(result, *record, kInstrumentKeys);
    py::dict extendInfo;
    fill(extendInfo, *record, kExtendInfoKeys);
    extendInfo["optType"] = isStockOptionMarket(record->ExchangeID) ? optionType(record->InstrumentName) : "";
    result["ExtendInfo"] = extendInfo;
    return result;
}

// ContextInfo.get_option_detail_data("code.market", or "" for the context's own instrument): the
// option fields of a contract of SHO, SZO, IF or CFFEX; {} for any other market or an unknown
// instrument.
py::dict getOptionDetailData(const ContextInfo& context, const std::string& stockCode) {
    std::string market = context.market, code = context.stockcode;
    if (!stockCode.empty()) {
        market.clear();
        code.clear();
        splitStockCode(stockCode, market, code);
    }
    py::dict result;
    if (market != "SHO" && market != "SZO" && market != "IF" && market != "CFFEX") return result;
    const auto record = findInstrument(context, market, code);
    if (!record) return result;
    fill(result, *record, kOptionKeys);
    result["optType"] = optionType(record->InstrumentName);
    return result;
}

}  // namespace contextmethods

}  // namespace se
