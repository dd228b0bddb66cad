/*
 * Turns the trade commander's account records into Python lists and dicts. The contract and
 * position functions name a commander getter and an account type and leave the fetching to
 * commanderList. getIpoData and getNewPurchaseLimit ask the commander themselves, and getIpoData
 * also passes each code through the instrument details and the type classifier before it builds an
 * entry.
 */
#include "python/pyaccountlists.h"

#include "corerecs/InstrumentDetail.h"
#include "function/pyfunction.h"
#include "motorlib/DataRequest.h"
#include "python/commanderlist.h"
#include "utils/DateTime.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"
#include "utils/StringHelper.h"

#include <map>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

const char* const kCreditAccount = "CREDIT";
const char* const kStockOptionAccount = "STOCK_OPTION";

// Classifier type ids of the new-issue kinds.
constexpr int kNewStock = 159;
constexpr int kShenzhenNewStock = 100003;
constexpr int kNewBond = 187;
constexpr int kNewBondOnIssueDay = 10054;

// Catalogue ids of the instrument fields a new issue shows.
constexpr int kCreateDate = 2000;
constexpr int kDayCountFromIpo = 2004;
constexpr int kMaxLimitOrderVolume = 2008;
constexpr int kMinLimitOrderVolume = 2009;

// "STOCK", "BOND", or "" for a code that is neither.
std::string newIssueType(const std::string& market, const std::string& code,
                         const kdservice::CInstrumentDetail& instrument) {
    // The tests run in order and the first match wins, so a code that is classified as both a
    // stock and a bond comes out as "STOCK".
    const kdservice::StockTypeCenter& types = *utils::CSingletonT<kdservice::StockTypeCenter>::instance();
    if (types.isTypedStock(kNewStock, market, code)) return "STOCK";
    // This type counts only for market "SZ" and only while the day count is exactly -1. With a
    // count of 0 the code falls through to the bond tests below.
    if (market == "SZ" && types.isTypedStock(kShenzhenNewStock, market, code) &&
        instrument.getCatalogInt(kDayCountFromIpo) == -1)
        return "STOCK";
    if (types.isTypedStock(kNewBond, market, code)) return "BOND";
    // Membership of this type is not enough: the instrument's create date must also be today,
    // otherwise the code ends as "".
    if (types.isTypedStock(kNewBondOnIssueDay, market, code) && utils::isToday(instrument.getCatalogInt(kCreateDate)))
        return "BOND";
    return "";
}

py::dict newIssueEntry(const kdservice::CInstrumentDetail& instrument, const std::string& type) {
    py::dict entry;
    entry["name"] = instrument.InstrumentName;
    entry["type"] = type;
    entry["maxPurchaseNum"] = instrument.getCatalogInt(kMaxLimitOrderVolume);
    entry["minPurchaseNum"] = instrument.getCatalogInt(kMinLimitOrderVolume);
    // Scripts get the date as decimal text, while the two volumes above stay numbers.
    entry["purchaseDate"] = std::to_string(instrument.getCatalogInt(kCreateDate));
    entry["issuePrice"] = instrument.PreClose;
    return entry;
}

}  // namespace

py::list getDebtContract(const std::string& accountID) {
    return commanderList(&TradeCommander::getCStkCompacts, accountID, kCreditAccount);
}

py::list getAssureContract(const std::string& accountID) {
    return commanderList(&TradeCommander::getCStkSubjects, accountID, kCreditAccount);
}

py::list getEnableShortContract(const std::string& accountID) {
    // The lambda converts each amount record to a CCreditSloCode, which is the type the script
    // sees.
    return commanderList(&TradeCommander::getCCreditSloEnableAmount, accountID, kCreditAccount,
                         [](const CCreditSloEnableAmount& amount) { return CCreditSloCode(amount); });
}

py::list getCombOption(const std::string& accountID) {
    return commanderList(&TradeCommander::getStkOptCombPositionDetail, accountID, kStockOptionAccount);
}

py::list getOptionSubjectPosition(const std::string& accountID) {
    return commanderList(&TradeCommander::getCLockPosition, accountID, kStockOptionAccount);
}

py::dict getIpoData(const std::string& kind) {
    std::string wanted = utils::toUpper(kind);
    // For example "bond" becomes "BOND", while "fund" and an empty text both become "ALL".
    if (wanted != "STOCK" && wanted != "BOND") wanted = "ALL";
    py::dict result;
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    if (!commander) return result;
    std::vector<std::string> codes;
    commander->getIpoCode(codes);
    for (const std::string& codeText : codes) {
        std::string market, code;
        splitStockCode(codeText, market, code);
        const std::shared_ptr<kdservice::CInstrumentDetail> instrument = DataRequest::getInstrumentDetail(market, code);
        // A code without instrument details is left out, since neither its type nor its fields
        // could be read.
        if (!instrument) continue;
        const std::string type = newIssueType(market, code, *instrument);
        // An empty type is dropped even for "ALL", so the result holds classified new issues only.
        if (type.empty() || (wanted != "ALL" && wanted != type)) continue;
        // Keyed by the commander's own code text, not the split parts; a repeated code overwrites
        // its earlier entry.
        result[py::str(codeText)] = newIssueEntry(*instrument, type);
    }
    return result;
}

py::dict getNewPurchaseLimit(const std::string& accountID) {
    py::dict result;
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    if (!commander) return result;
    std::map<std::string, int> limits;
    commander->getNewPurchaseLimit(accountID, limits);
    for (const auto& limit : limits) result[py::str(limit.first)] = limit.second;
    return result;
}

}  // namespace se
