// The ETF and convertible-bond information of the quote server: the creation and redemption list
// of an ETF from the data source, fetched on every call. The convertible-bond functions belong to
// the protocol but have nothing to answer.
#include "ipythonapiserver.h"

#include "codetext.h"
#include "corerecs/InstrumentDetail.h"
#include "feedwell/ReferenceData.h"
#include "rpcvalues.h"

#include <algorithm>

namespace se {
namespace {

using kdservice::writeResult;

// The components under "code.market", in the list's order; keys repeat with the components.
bson::BSONObj componentsOf(const kdservice::ETFDetail& etf) {
    bson::BSONObjBuilder stocks;
    for (const boost::shared_ptr<kdservice::ETFComponent>& component : etf.components) {
        if (!component) continue;
        bson::BSONObjBuilder entry(stocks.subobjStart(component->componentCode + "." + component->componentExchID));
        writeResult(entry, "componentExchID", component->componentExchID);
        writeResult(entry, "componentCode", component->componentCode);
        writeResult(entry, "componentVolume", component->componentVolume);
        writeResult(entry, "ReplaceFlag", component->ReplaceFlag);
        writeResult(entry, "ReplaceRatio", component->ReplaceRatio);
        writeResult(entry, "ReplaceBalance", component->ReplaceBalance);
    }
    return stocks.obj();
}

bson::BSONObj etfDocumentOf(const kdservice::ETFDetail& etf, const std::string& name) {
    bson::BSONObjBuilder b;
    writeResult(b, "etfCode", etf.etfCode);
    writeResult(b, "etfExchID", etf.etfExchID);
    writeResult(b, "cashBalance", etf.cashBalance);
    writeResult(b, "maxCashRatio", etf.maxCashRatio);
    writeResult(b, "reportUnit", etf.reportUnit);
    writeResult(b, "name", name);
    writeResult(b, "navPerCU", etf.navPerCU);
    writeResult(b, "nav", etf.nav);
    writeResult(b, "ecc", etf.ecc);
    writeResult(b, "needPublish", etf.needPublish);
    writeResult(b, "enableCreation", etf.enableCreation);
    writeResult(b, "enableRedemption", etf.enableRedemption);
    writeResult(b, "creationLimit", static_cast<long long>(etf.creationLimit));
    writeResult(b, "redemptionLimit", static_cast<long long>(etf.redemptionLimit));
    writeResult(b, "type", etf.type);
    writeResult(b, "tradingDay", etf.tradingDay);
    writeResult(b, "preTradingDay", etf.preTradingDay);
    writeResult(b, "stocks", componentsOf(etf));
    return b.obj();
}

}  // namespace

// The first listed ETF of the market and code, compared exactly; its name is that of its
// instrument record, empty without one.
bool IPythonApiServer::getEtfInfo(std::string stockCode, bson::BSONObj& result, long long, kdservice::ConnectionPtr) {
    std::string market, code;
    splitCodeMarket(stockCode, market, code);
    const kolm::ETFDetailList etfs = kolm::getETFDetailStockList();
    const auto found = std::find_if(etfs.begin(), etfs.end(), [&](const boost::shared_ptr<kdservice::ETFDetail>& etf) {
        return etf && etf->etfExchID == market && etf->etfCode == code;
    });
    if (found == etfs.end()) return true;
    const std::shared_ptr<kdservice::CInstrumentDetail> detail = kolm::getCInstrumentDetailPtr(market, code);
    result = etfDocumentOf(**found, detail ? detail->InstrumentName : std::string());
    return true;
}

bool IPythonApiServer::getChangeBondInfo(std::string, bson::BSONObj&, long long, kdservice::ConnectionPtr) {
    return true;
}

bool IPythonApiServer::downChangeBondData(long long, kdservice::ConnectionPtr) { return true; }

}  // namespace se
