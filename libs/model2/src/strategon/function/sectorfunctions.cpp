/*
 * Passes each sector request to a host hook that may be unset, so each function tests its hook
 * before calling it. Only the stock listing has fallbacks: it asks the hook, then tries a dotted
 * name as an instrument, then tries the name as a market. These steps fill one shared vector,
 * which is sorted at the end.
 */
#include "function/sectorfunctions.h"

#include "corerecs/InstrumentDetail.h"
#include "exprkit/SectorHooks.h"
#include "feedwell/DataCenter.h"
#include "feedwell/QuoteSource.h"
#include "feedwell/SectorData.h"
#include "function/pyfunction.h"
#include "utils/StringHelper.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <set>

namespace py = pybind11;

namespace se {
namespace {

// The members of the sector that bears the name of the instrument "CODE.MARKET"; false for none.
bool instrumentSectorStocks(const std::string& sector, std::vector<std::string>& stocks) {
    const std::shared_ptr<quoter::IQuoteSub> quotes = kolm::getQuoteSubscriber();
    std::string market, code;
    if (!quotes || !splitCodeAtLastDot(sector, market, code)) return false;
    const auto instrument = quotes->getInstrumentDetail(market, code);
    if (!instrument) return false;
    // The lookup goes by the instrument's name, not its code, which is why the instrument detail
    // has to be fetched first.
    quotes->getSectorStocks(instrument->InstrumentName, stocks, 0);
    // An empty sector counts as not found, so the caller goes on to the market lookup.
    return !stocks.empty();
}

void marketStocks(const std::string& sector, std::vector<std::string>& stocks) {
    // Upper case makes "sh" and "SH" the same market, and the returned codes then carry the suffix
    // ".SH".
    const std::string market = utils::toUpper(sector);
    if (kolm::getMarkets().count(market) == 0) return;
    kolm::InstrumentList instruments;
    kolm::getStockListByMarket(market, instruments);
    for (const auto& instrument : instruments)
        if (instrument) stocks.push_back(instrument->InstrumentID + "." + market);
}

}  // namespace

std::string createSector(const std::string& name, const std::string& parent, bool flag) {
    return s_createSector ? s_createSector(name, parent, flag) : std::string();
}

std::string createSectorFolder(const std::string& name, const std::string& parent, bool flag) {
    return s_createSectorFolder ? s_createSectorFolder(name, parent, flag) : std::string();
}

bool resetSectorStockList(const std::string& sector, const std::vector<std::string>& stocks) {
    if (!s_resetSectorStockList) return false;
    return s_resetSectorStockList(sector, std::set<std::string>(stocks.begin(), stocks.end()));
}

bool addStockToSector(const std::string& sector, const std::string& stock) {
    return s_addStockToSector && s_addStockToSector(sector, stock);
}

bool removeStockFromSector(const std::string& sector, const std::string& stock) {
    return s_removeStockFromSector && s_removeStockFromSector(sector, stock);
}

std::vector<std::string> getStockListInSector(const std::string& sector) {
    std::vector<std::string> stocks;
    const bool answered = s_getStockListFromSector && s_getStockListFromSector(sector, stocks);
    // A hook that returns true settles the list, even an empty one. Otherwise "SH", having no dot,
    // goes straight to the market lookup, while a dotted name gets there only after the instrument
    // lookup fails.
    if (!answered && !(sector.find('.') != std::string::npos && instrumentSectorStocks(sector, stocks)))
        marketStocks(sector, stocks);
    std::sort(stocks.begin(), stocks.end());
    return stocks;
}

py::list getSectorList(const std::string& node) {
    py::list result;
    if (!s_getSectorList) return result;
    std::vector<std::string> folders, sectors;
    s_getSectorList(node, folders, sectors);
    // Folders come before sectors, and both lists are appended even when empty, so [[], []] means
    // the hook was called and [] means there is none.
    result.append(py::cast(folders));
    result.append(py::cast(sectors));
    return result;
}

}  // namespace se
