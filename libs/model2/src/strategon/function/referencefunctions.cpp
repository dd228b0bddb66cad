/*
 * Answers scripts' questions about ETFs, contracts, history and market time from the data centre,
 * and hands external transactions to the host. ETF lookups share one way of splitting the code;
 * the indicative value asks the host's primitive first and the quote source second. Most lookups
 * report a miss by an empty or zero result, whereas the transaction function raises. It decodes
 * its whole list before calling the host's hook, so one malformed document stops the entire batch.
 */
#include "function/referencefunctions.h"

#include "bson/Assertion.h"
#include "exprkit/TransactionHooks.h"
#include "feedwell/DataCenter.h"
#include "feedwell/HistoryData.h"
#include "feedwell/QuoteSource.h"
#include "function/pyfunction.h"
#include "quoter/TimeSeq.h"
#include "tbfunc/TraderCenter.h"
#include "utils/DateTime.h"

#include <pybind11/stl.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace py = pybind11;

namespace se {
namespace {

// The smallest BSON document: a four-byte length and the closing zero byte.
constexpr size_t kEmptyDocumentSize = 5;
constexpr double kTolerance = 1e-5;
// The platform under which the host primitive answers quote queries of the data source.
constexpr int kHostQuotePlatform = 10000;

// An ETF's CODE.MARKET split at the first dot; false without one or with nothing after it.
bool splitEtfCode(const std::string& text, std::string& code, std::string& market) {
    // The helper takes market before code, the reverse of this function's order. Only the market
    // is tested for being empty.
    return splitCodeAtFirstDot(text, market, code) && !market.empty();
}

py::dict componentDict(const kdservice::ETFComponent& component) {
    py::dict dict;
    dict["componentExchID"] = component.componentExchID;
    dict["componentCode"] = component.componentCode;
    dict["componentVolume"] = component.componentVolume;
    dict["ReplaceFlag"] = component.ReplaceFlag;
    dict["ReplaceRatio"] = component.ReplaceRatio;
    dict["ReplaceBalance"] = component.ReplaceBalance;
    dict["mappingCode"] = component.mappingCode;
    dict["physCreateRedeem"] = component.physCreateRedeem;
    dict["discountReplaceRatio"] = component.discountReplaceRatio;
    dict["redemptReplaceBalance"] = component.redemptReplaceBalance;
    return dict;
}

py::dict etfDict(const kdservice::ETFDetail& etf) {
    py::dict dict;
    dict["etfCode"] = etf.etfCode;
    dict["etfExchID"] = etf.etfExchID;
    // Carries the same value as etfCode, under a second key.
    dict["prCode"] = etf.etfCode;
    dict["cashBalance"] = etf.cashBalance;
    dict["maxCashRatio"] = etf.maxCashRatio;
    dict["reportUnit"] = etf.reportUnit;
    dict["navPerCU"] = etf.navPerCU;
    dict["nav"] = etf.nav;
    dict["ecc"] = etf.ecc;
    dict["needPublish"] = etf.needPublish;
    dict["enableCreation"] = etf.enableCreation;
    dict["enableRedemption"] = etf.enableRedemption;
    dict["creationLimit"] = etf.creationLimit;
    dict["redemptionLimit"] = etf.redemptionLimit;
    dict["type"] = etf.type;
    dict["tradingDay"] = etf.tradingDay;
    dict["preTradingDay"] = etf.preTradingDay;
    py::dict stocks;
    // Null entries are skipped. Keys have the form code.exchange, for example "600000.SH" for code
    // 600000 and exchange ID SH; if two components share a key, the later one replaces the
    // earlier.
    for (const auto& component : etf.components)
        if (component)
            stocks[py::str(component->componentCode + "." + component->componentExchID)] = componentDict(*component);
    dict["stocks"] = stocks;
    return dict;
}

// DBL_MAX stands for "no value". Zero counts as a value, and NaN does not, because its comparison
// is false.
bool holdsValue(double value) { return std::fabs(value - DBL_MAX) > kTolerance; }

// The indicative value of the host primitive's latest price record; DBL_MAX when the host has no
// primitive or no record.
double hostIopv(const std::string& market, const std::string& code) {
    const auto primitive = kdservice::TraderCenter::instance()->getPrimitive();
    const auto price = primitive ? primitive->queryQuote(kHostQuotePlatform, market, code) : nullptr;
    if (!price) return DBL_MAX;
    // Taken after the null check, since it dereferences the record, and held until the field has
    // been copied into the return value.
    kdservice::IData::Lock lock(*price);
    return price->m_dIOPV;
}

// The document of one element; ValueError for bytes that are not exactly one sound document.
bson::BSONObj documentOf(const std::string& bytes) {
    int32_t declared = 0;
    // Copied instead of read through a cast pointer, as the bytes need not be aligned for an
    // int32_t. The caller has already dropped elements shorter than five bytes, so four can be
    // read.
    std::memcpy(&declared, bytes.data(), sizeof declared);  // little-endian, as the hosts are
    // The sign is tested first because a negative length would turn into a huge size_t in the
    // cast. The bytes 05 00 00 00 00 declare 5 and are 5 long, so they pass.
    if (declared < 0 || static_cast<size_t>(declared) != bytes.size())
        throw py::value_error("a transaction document of " + std::to_string(bytes.size()) + " bytes declares " +
                              std::to_string(declared));
    try {
        return bson::BSONObj(bytes.data(), bytes.size());
    } catch (const bson::assertion& error) {
        // Rethrown as a ValueError, so a script sees unsound contents and a wrong length as the
        // same kind of exception.
        throw py::value_error(error.what());
    }
}

}  // namespace

py::dict getEtfInfo(const std::string& etfCode) {
    std::string code, market;
    if (!splitEtfCode(etfCode, code, market)) return py::dict();
    // Scans the whole list for the first entry where exchange and code both match exactly; null
    // entries are passed over.
    for (const auto& etf : DataCenter::instance().getETFDetailStockList())
        if (etf && etf->etfExchID == market && etf->etfCode == code) return etfDict(*etf);
    return py::dict();
}

double getEtfIopv(const std::string& etfCode) {
    std::string code, market;
    if (!splitEtfCode(etfCode, code, market)) return 0.0;
    const double hostValue = hostIopv(market, code);
    // Any value from the host wins, zero included; only a missing one leads to the quote. With no
    // host record and a quote iopv of 1.234 the result is 1.234, and with neither it is 0.0.
    if (holdsValue(hostValue)) return hostValue;
    const auto quote = kolm::getQuoter(market, code);
    return quote && holdsValue(quote->iopv) ? quote->iopv : 0.0;
}

std::vector<std::string> getHisContractsList(const std::string& market) {
    std::vector<std::string> list;
    DataCenter::instance().getHistoryContractsList(market, list);
    return list;
}

bool downloadHistoryData(const std::string& stockCode, const std::string& period, const std::string& startTime,
                         const std::string& endTime) {
    quoter::TSMetaInfo meta;
    splitStockCode(stockCode, meta.m_strMarket, meta.m_strCode);
    if (!findDataKind(period, meta.m_nPeriod, meta.m_nMetaId)) return false;
    kolm::HistoryRange range;
    // An empty start or end text leaves its bound at these widest values, and the count of INT_MAX
    // sets no practical limit of its own.
    range.m_nStartTime = quoter::TimeSeq::TIME_START2.m_nTime;
    range.m_nEndTime = quoter::TimeSeq::TIME_LASTED.m_nTime;
    range.m_nCount = INT_MAX;
    if (!startTime.empty() && !timeTextToMilliseconds(startTime, false, range.m_nStartTime)) return false;
    // endOfDay is true here, so an end of "20240105" takes in that day up to 23:59:59.999, while a
    // start date begins at 00:00:00.
    if (!endTime.empty() && !timeTextToMilliseconds(endTime, true, range.m_nEndTime)) return false;
    kolm::getHistoryData(meta, range);
    // True tells that the period and times were understood and the request was made; it says
    // nothing about how much data came.
    return true;
}

int getMarketTime(const std::string& market) {
    const int64_t ms = kolm::getLastMarketTime(market);
    // Without a market time the answer is 0, which a script cannot tell apart from midnight.
    if (ms <= 0) return 0;
    int date = 0, time = 0;
    utils::millisecondsToTime(ms, date, time);
    return time;
}

void syncTransactionFromExternal(const std::string& a, const std::string& b, const std::string& c,
                                 const std::string& d, std::vector<std::string> documents) {
    std::vector<bson::BSONObj> objects;
    for (const std::string& bytes : documents) {
        // Elements too short to be a document, the empty one included, are skipped without an
        // error.
        if (bytes.size() < kEmptyDocumentSize) continue;
        // bytes refers into documents, the function's own copy of the list, which lives until the
        // hook has returned.
        objects.push_back(documentOf(bytes));
    }
    // Checked after decoding, so malformed documents raise even when the host has set no hook;
    // sound ones are then dropped silently.
    if (!s_syncTransactionFromExternal) return;
    std::string error;
    s_syncTransactionFromExternal(a, b, c, d, objects, error);
    // The hook reports failure through its text argument; pybind11 turns this exception into a
    // Python RuntimeError with that text.
    if (!error.empty()) throw std::runtime_error(error);
}

}  // namespace se
