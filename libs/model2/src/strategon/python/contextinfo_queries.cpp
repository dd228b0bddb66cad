// The context's questions about its settings, instruments, indexes, sectors, products and back
// test (get_slippage ... create_sector). Each answers a neutral value (0, 1, "", [], {}) for what
// its source does not know, and without a quote subscriber or product helper.
#include "corerecs/InstrumentDetail.h"
#include "enginelog.h"
#include "function/pyfunction.h"
#include "motorlib/BackTest.h"
#include "motorlib/FormulaEnv.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "utils/DateTime.h"
#include "utils/Encoding.h"
#include "utils/Log.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"
#include "utils/StringHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

using kdservice::CInstrumentDetail;
using Instrument = std::shared_ptr<CInstrumentDetail>;

constexpr int kVolumeMultiple = 2001;
// initShare answers this value for a share count below kInitShareFloor, and getProductInitShare
// also answers it when there is no product helper. A stored 0 or 0.00005 becomes 500000000, while
// 0.5 is kept as it is.
constexpr double kDefaultInitShare = 500000000.0;
constexpr double kInitShareFloor = 0.0001;

Instrument ownInstrument(const ContextInfo& context) { return findInstrument(context, context.market, context.stockcode); }

// The market is empty without a subscriber. shareCount and getContractMultiplier take an empty
// market as not found and go on to the market written in the text.
std::string marketOfCode(const ContextInfo& context, const std::string& code) {
    const auto subscriber = context.quote_subscriber.get();
    return subscriber ? subscriber->findMarketOfCode(code) : std::string();
}

// A missing record and a record whose catalog value is 0 both give 0. getContractMultiplier relies
// on this to move on to its next candidate, and tests the record itself where the two cases must
// differ.
int multiplierOf(const Instrument& record) { return record ? record->getCatalogInt(kVolumeMultiple) : 0; }

bool isTyped(int typeId, const StockCode& split) {
    return utils::CSingletonT<kdservice::StockTypeCenter>::instance()->isTypedStock(typeId, split.market, split.code);
}

using ShareRead = double (CInstrumentDetail::*)() const;

// The member pointer lets one lookup serve both total and floating volume. A missing record counts
// as 0 shares, which shareCount reads as a sign to try the next market.
int64_t sharesOf(const Instrument& record, ShareRead read) { return record ? wholeShares(((*record).*read)()) : 0; }

// Total shares try the market written in the text first; floating shares the market that holds
// the bare code first.
int64_t shareCount(const ContextInfo& context, const std::string& text, ShareRead read, bool writtenMarketFirst) {
    if (text.empty()) return sharesOf(ownInstrument(context), read);
    const StockCode split = splitCodeText(text);
    // A text that yields no code part is itself taken as the bare code.
    const std::string key = split.code.empty() ? text : split.code;
    const std::string first =
        writtenMarketFirst && !split.code.empty() ? split.market : marketOfCode(context, key);
    if (!first.empty()) {
        // A count of 0 is not returned here, even when the record exists, so the market written in
        // the text still gets its turn.
        if (const int64_t r = sharesOf(findInstrument(context, first, key), read)) return r;
    }
    if (!split.market.empty() && !split.code.empty()) return sharesOf(findInstrument(context, split.market, split.code), read);
    return 0;
}

std::string nameOf(const Instrument& record) { return record ? record->InstrumentName : std::string(); }

py::list textList(const std::vector<std::string>& texts) {
    py::list result;
    for (const std::string& text : texts) result.append(py::str(text));  // not UTF-8: the decoding error
    return result;
}

// The products of a kind: the codes of the product keys "<code>_<kind>".
py::list productsOfKind(const std::string& kind) {
    std::vector<std::string> codes;
    if (const auto helper = FormulaEnv::s_productHelper) {
        for (const auto& entry : helper->getProductList()) {
            const std::string& key = entry.first;
            const size_t cut = key.find('_');
            // A key must hold exactly one underscore. With kind "2", "A1_2" gives the code "A1",
            // while "A12" and "A_1_2" are passed over.
            if (cut == std::string::npos || key.find('_', cut + 1) != std::string::npos) continue;
            // The whole rest of the key is compared, so kind "1" does not match "A1_12".
            if (key.compare(cut + 1, std::string::npos, kind) == 0) codes.push_back(key.substr(0, cut));
        }
    }
    return textList(codes);
}

// The time of a product query: the current bar's (0 while no bar runs) for index -1.
int64_t productTime(const ContextInfo& context, int index) {
    if (index != -1) return context.getBarTimetag(index);
    const int bar = context.current_bar.get();
    // The largest int is what current_bar holds while no bar runs. It must not reach getBarTimetag
    // as a bar index, so the time becomes 0 instead.
    return bar == std::numeric_limits<int>::max() ? 0 : context.getBarTimetag(bar);
}

// The code is taken by value because the conversion to UTF-8 works in place. An empty code stands
// for the context's own stock code.
std::string productCode(const ContextInfo& context, std::string code) {
    utils::safeGbk2Utf8(code);
    return code.empty() ? context.stockcode : code;
}

double initShare(ProductHelper& helper, const std::string& code) {
    const double share = helper.getProductInitShare(code);
    return share < kInitShareFloor ? kDefaultInitShare : share;
}

}  // namespace

// The conversion comes before the split, so both parts are UTF-8. The result of splitStockCode is
// not passed on, so callers must test market and code for emptiness themselves.
StockCode splitCodeText(std::string text) {
    utils::safeGbk2Utf8(text);
    StockCode split;
    splitStockCode(text, split.market, split.code);
    return split;
}

namespace contextmethods {

// The value is read through slippage(), the same accessor that ContextInfo::setSlippage assigns
// through, so a script gets back what it set.
py::dict getSlippage(const ContextInfo& context) {
    py::dict result;
    result["slippage_type"] = context.trade_costs->slippage_type;
    result["slippage"] = context.trade_costs->slippage();
    return result;
}

py::dict getCommission(const ContextInfo& context) {
    const TradeCostSettings& costs = *context.trade_costs;
    py::dict result;
    result["commission_type"] = costs.commission_type;
    result["open_tax"] = costs.open_tax;
    result["close_tax"] = costs.close_tax;
    result["open_commission"] = costs.open_commission;
    result["close_commission"] = costs.close_commission;
    result["close_tdaycommission"] = costs.close_tdaycommission;
    result["min_commission"] = costs.min_commission;
    result["margin_ratio"] = costs.margin_ratio;
    return result;
}

bool isStock(const ContextInfo&, const std::string& text) { return isTyped(100003, splitCodeText(text)); }

// One matching type id out of the five is enough, and the search stops at the first match.
bool isFund(const ContextInfo&, const std::string& text) {
    const StockCode split = splitCodeText(text);
    for (const int typeId : {100004, 100013, 100014, 100036, 100037})
        if (isTyped(typeId, split)) return true;
    return false;
}

// The market alone decides. The code part is not looked at, so an unknown code on a futures market
// still answers true.
bool isFuture(const ContextInfo&, const std::string& text) {
    const std::string market = splitCodeText(text).market;
    return isCommodityFutureMarket(market) || isCffexMarket(market) || isIneMarket(market);
}

// The multiplier of the market that holds the bare code, then of the market written in the text,
// then of that market with the whole text; 1 for an instrument no market holds.
int getContractMultiplier(const ContextInfo& context, const std::string& text) {
    if (text.empty()) {
        const Instrument own = ownInstrument(context);
        // The answer 1 is for a missing record. If the own instrument exists but has no
        // multiplier, the answer is 0.
        return own ? multiplierOf(own) : 1;
    }
    const StockCode split = splitCodeText(text);
    const std::string key = split.code.empty() ? text : split.code;
    const std::string found = marketOfCode(context, key);
    if (!found.empty()) {
        // A multiplier of 0 falls through to the next candidate instead of ending the search.
        if (const int r = multiplierOf(findInstrument(context, found, key))) return r;
    }
    if (!split.market.empty() && !split.code.empty()) {
        if (const int r = multiplierOf(findInstrument(context, split.market, split.code))) return r;
    }
    // The key is the bare code when the split gave one, otherwise the whole text. This last step
    // tests the record and not the multiplier: an instrument that exists with multiplier 0 gives
    // 0, and one that is not found gives 1.
    const Instrument last = findInstrument(context, split.market, key);
    return last ? multiplierOf(last) : 1;
}

int64_t getTotalShare(const ContextInfo& context, const std::string& text) {
    return shareCount(context, text, &CInstrumentDetail::getTotalVolume, true);
}

int64_t getFloatCaps(const ContextInfo& context, const std::string& text) {
    return shareCount(context, text, &CInstrumentDetail::getFloatVolume, false);
}

std::string getStockName(const ContextInfo& context, const std::string& text) {
    if (text.empty()) return nameOf(ownInstrument(context));
    const StockCode split = splitCodeText(text);
    // A name needs both market and code. Unlike getStockType, this method does not search for the
    // market of a bare code, so such a text gives an empty name.
    if (split.market.empty() || split.code.empty()) return {};
    return nameOf(findInstrument(context, split.market, split.code));
}

// The special-treatment class of the instrument's name. Names are UTF-8 here, so the patterns are
// searched in the UTF-8 name: in GBK a trail byte of a Chinese character could read as "S" or "T".
int getStockType(const ContextInfo& context, const std::string& text) {
    std::string name;
    if (text.empty()) {
        name = nameOf(ownInstrument(context));
    } else {
        const StockCode split = splitCodeText(text);
        // A text without a code part is looked up as a bare code in the market that holds it. A
        // code without a market leaves the name empty, which ends in class 0.
        if (split.code.empty())
            name = nameOf(findInstrument(context, marketOfCode(context, text), text));
        else if (!split.market.empty())
            name = nameOf(findInstrument(context, split.market, split.code));
    }
    // The longer patterns must be tested first because they contain the shorter ones. "S*STABC"
    // also contains "*ST" and "ST", and would be classed 3 or 1 if those tests came earlier.
    // "*STABC" fails this test and gives 3.
    if (name.find("S*ST") != std::string::npos) return 4;
    if (name.find("*ST") != std::string::npos) return 3;
    if (name.find("SST") != std::string::npos) return 2;
    if (name.find("ST") != std::string::npos) return 1;
    return 0;
}

double getWeightInIndex(const ContextInfo& context, const std::string& indexCode, const std::string& stockCode) {
    std::string indexMarket, index, stockMarket, stock;
    if (!splitStockCode(indexCode, indexMarket, index) || !splitStockCode(stockCode, stockMarket, stock)) return 0.0;
    // Both texts must name a market as well as a code, since the weight is looked up by the two
    // joined.
    if (indexMarket.empty() || index.empty() || stockMarket.empty() || stock.empty()) return 0.0;
    const auto subscriber = context.quote_subscriber.get();
    if (!subscriber) return 0.0;
    // The keys put the market before the code, in upper case: market "sh" and code "000300" become
    // "SH000300".
    return subscriber->getIndexWeight(utils::toUpper(indexMarket + index), utils::toUpper(stockMarket + stock), 0);
}

py::list getStockListInSector(const ContextInfo& context, const std::string& sector, int64_t time) {
    // The two product sectors are answered from the product helper before the subscriber is
    // needed, so they work without one. The time plays no part in them.
    if (sector == "投中产品分析") return productsOfKind("1");
    if (sector == "投前产品分析") return productsOfKind("2");
    const auto subscriber = context.quote_subscriber.get();
    if (!subscriber) return py::list();
    // Any time below 1 asks the subscriber directly for the members. Later times go through
    // sectorStockList.
    if (time < 1) {
        std::vector<std::string> members;
        subscriber->getSectorStocks(sector, members, 0);
        return textList(members);
    }
    return context.sectorStockList(sector, time);
}

// Finds the last bar at or before the start of the given date. The bar times must be ascending for
// the binary search. With bars at 100, 200 and 300 and a start of 250, upper_bound stops at
// position 2 and the answer is 1.
int getDateLocation(const ContextInfo& context, const std::string& date) {
    const int64_t start = utils::timeToMilliseconds(std::atoi(date.c_str()), 0);
    const std::vector<int64_t>& bars = context.bar_timetags;
    // No bars, or a date not later than the first bar, gives 0. This keeps front() and back() off
    // an empty vector and stops the subtraction below from reaching -1.
    if (bars.empty() || bars.front() >= start) return 0;
    if (bars.back() <= start) return static_cast<int>(bars.size()) - 1;
    return static_cast<int>(std::upper_bound(bars.begin(), bars.end(), start) - bars.begin()) - 1;
}

double getRiskFreeRate(const ContextInfo& context, int index) {
    const auto subscriber = context.quote_subscriber.get();
    if (!subscriber) return 0.0;
    // Index -1 stands for the current bar, and any other index is used as given.
    return subscriber->getRateAt("CGB10Y", context.getBarTimetag(index == -1 ? context.current_bar.get() : index));
}

double getProductShare(const ContextInfo& context, const std::string& text, int index) {
    const auto helper = FormulaEnv::s_productHelper;
    if (!helper) return 0.0;
    const std::string code = productCode(context, text);
    const double share = helper->getProductShare(code, productTime(context, index));
    // When no positive share is known for that time, the helper's initial share is returned as it
    // is, without the default that getProductInitShare puts in place of tiny values.
    return share > 0.0 ? share : helper->getProductInitShare(code);
}

double getProductAssetValue(const ContextInfo& context, const std::string& text, int index) {
    const auto helper = FormulaEnv::s_productHelper;
    return helper ? helper->getProductAssetValue(productCode(context, text), productTime(context, index)) : 0.0;
}

double getProductInitShare(const ContextInfo& context, const std::string& text) {
    const auto helper = FormulaEnv::s_productHelper;
    return helper ? initShare(*helper, productCode(context, text)) : kDefaultInitShare;
}

double getNetValue(const ContextInfo& context, int index) {
    // Both the back-test flag and the back-test object are needed, otherwise the net value is 1.0.
    // The index is passed on unchanged, so -1 is not turned into the current bar here.
    return context.do_back_test && context.back_test ? context.back_test->getNetValue(index) : 1.0;
}

// The back test's figures are not kept on the context: always empty.
py::dict getBackTestIndex(const ContextInfo&) { return py::dict(); }

// Reads the list as texts and creates no sector: the host offers no sector store to the context.
void createSector(const ContextInfo& context, const std::string&, const py::list& stocks) {
    for (const py::handle item : stocks) {
        // The first element that is not a Python string ends the check with a logged error.
        // Nothing is raised in the script.
        if (!py::isinstance<py::str>(item)) {
            KD_LOG_ERROR(engineLogger(), "[{0}] [{1}] {2}", static_cast<const void*>(&context),
                         "se::ContextInfo::createSector",
                         "[ContextInfo::createSector] create new sector error, check the stocklist!");
            return;
        }
    }
}

}  // namespace contextmethods

}  // namespace se
