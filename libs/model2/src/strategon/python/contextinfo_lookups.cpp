// The context's quote look-ups (get_last_close ... get_industry) and its two scorings of stocks:
// by size classes (get_scale_and_stock) and by their history of average growth ranks
// (get_scale_and_rank).
#include "corerecs/InstrumentDetail.h"
#include "function/pyfunction.h"
#include "python/contextinfo.h"
#include "python/pythoncachedata.h"
#include "utils/Encoding.h"

#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

using Instrument = std::shared_ptr<kdservice::CInstrumentDetail>;

constexpr int kExpireDate = 2033;
const char* const kAShares = "沪深A股";

// Market and code at the first dot; a text without one is both.
std::pair<std::string, std::string> marketAndCodeOf(const std::string& text) {
    std::pair<std::string, std::string> split{text, text};
    splitCodeAtFirstDot(text, split.first, split.second);
    return split;
}

// The walk of a size class: a code goes to the first pick while the values before it stay within
// a third of the class's sum, to the second while they stay within two thirds.
void pickOfClass(const std::multimap<double, std::string>& entries, double sum, std::vector<std::string>& picks,
                 size_t firstSlot) {
    double before = 0.0;
    for (const auto& entry : entries) {
        if (before <= sum / 3)
            picks[firstSlot] = entry.second;
        else if (before <= 2 * sum / 3)
            picks[firstSlot + 1] = entry.second;
        before += entry.first;
    }
}

size_t aShareCount(const ContextInfo& context) {
    const auto subscriber = context.quote_subscriber.get();
    if (!subscriber) return 0;
    std::vector<std::string> members;
    subscriber->getSectorStocks(kAShares, members, 0);
    return members.size();
}

}  // namespace

py::list ContextInfo::sectorStockList(const std::string& sectorName, int64_t date) const {
    py::list result;
    const auto subscriber = quote_subscriber.get();
    if (!subscriber) return result;
    std::set<std::string> members;
    subscriber->getSectorStocksAt(sectorName, members, date);
    for (const std::string& member : members) result.append(py::str(member));
    return result;
}

py::list ContextInfo::industryStockList(const std::string& industryName) const {
    py::list result;
    const auto subscriber = quote_subscriber.get();
    if (!subscriber) return result;
    const auto industries = subscriber->getIndustryStocks();
    const auto industry = industries.find(industryName);
    if (industry == industries.end()) return result;
    for (const std::string& member : industry->second) {
        if (member.size() < 2) continue;  // no market letters to move
        result.append(py::str(member.substr(2) + "." + member.substr(0, 2)));
    }
    return result;
}

namespace contextmethods {

double getLastClose(const ContextInfo& context, const std::string& text) {
    const StockCode split = splitCodeText(text);
    if (split.market.empty() || split.code.empty()) return 0.0;
    const Instrument record = findInstrument(context, split.market, split.code);
    return record ? record->PreClose : 0.0;
}

int64_t getLastVolume(const ContextInfo& context, const std::string& text) {
    const StockCode split = splitCodeText(text);
    const Instrument record = findInstrument(context, split.market, split.code);
    return record ? wholeShares(record->getFloatVolume()) : 0;
}

std::string getMainContract(const ContextInfo& context, const std::string& text) {
    auto split = marketAndCodeOf(text);
    if (split.first.empty() || split.second.empty()) split = {context.market, context.stockcode};
    const auto subscriber = context.quote_subscriber.get();
    return subscriber ? subscriber->getMainContract(split.first, split.second) : std::string();
}

int getContractExpireDate(const ContextInfo& context, const std::string& text) {
    const auto split = marketAndCodeOf(text);
    const Instrument record = findInstrument(context, split.first, split.second);
    return record ? record->getCatalogInt(kExpireDate) : 0;
}

py::list getSector(const ContextInfo& context, std::string name, int64_t time) {
    utils::safeGbk2Utf8(name);
    return context.sectorStockList(name, time > 0 ? time : 0);
}

py::list getIndustry(const ContextInfo& context, const std::string& name, int64_t time) {
    return time > 0 ? py::list() : context.industryStockList(name);
}

// The values classed in ascending order: class 1 while the values before stay below a tenth of
// total, class 2 below three tenths, class 3 the rest. scaleScore holds the largest value of
// classes 1 and 2, stock two picks of each class.
py::dict getScaleAndStock(const ContextInfo&, double total, const py::list& values, const py::list& codes) {
    py::dict result;
    if (!std::isfinite(total)) return result;
    std::multimap<double, std::string> ordered;
    for (size_t i = 0; i < values.size(); ++i)
        ordered.emplace(values[i].cast<double>(), codes[i].cast<std::string>());
    std::multimap<double, std::string> classes[3];
    double sums[3] = {0.0, 0.0, 0.0};
    double largest[2] = {0.0, 0.0};
    double before = 0.0;
    for (const auto& entry : ordered) {
        const int k = total * 0.1 > before ? 0 : total * 0.3 > before ? 1 : 2;
        classes[k].insert(entry);
        sums[k] += entry.first;
        if (k < 2) largest[k] = entry.first;
        before += entry.first;
    }
    std::vector<std::string> picks(6);
    for (size_t k = 0; k < 3; ++k) pickOfClass(classes[k], sums[k], picks, 2 * k);
    py::list scaleScore;
    scaleScore.append(largest[0]);
    scaleScore.append(largest[1]);
    result["scaleScore"] = scaleScore;
    py::list stock;
    for (const std::string& code : picks) stock.append(py::str(code));
    result["stock"] = stock;
    return result;
}

// Each code's score: the mean over its four growth ranks of the share of the A-share market it
// ranks above, in percent. A code without four ranks, and every code without bars or A-shares
// (nothing to rank among), scores the integer 0. An element that is no text raises the conversion
// error.
py::list getScaleAndRank(const ContextInfo& context, const py::list& codeList) {
    const auto codes = codeList.cast<std::vector<std::string>>();
    py::list result;
    const double stocks = static_cast<double>(aShareCount(context));
    std::vector<std::vector<int>> ranks;
    if (!context.bar_timetags.empty() && stocks > 0) {
        const int bar = context.current_bar.get();
        ranks = PythonCacheData::instance()->getHistoryAveGrowthRate(codes, context.getBarTimetag(bar), bar);
    }
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i >= ranks.size() || ranks[i].size() != 4) {
            result.append(0);
            continue;
        }
        double sum = 0.0;
        for (const int rank : ranks[i]) sum += (stocks - rank) / (stocks / 100.0);
        result.append(sum / 4);
    }
    return result;
}

}  // namespace contextmethods

}  // namespace se
