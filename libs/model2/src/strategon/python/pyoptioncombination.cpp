/*
 * Checks a script's option-combination requests before passing them to the strategy behind its
 * context object. Both request functions first leave on a back test, then need a strategy that is
 * requested and a trade commander; the strategy's own method does the sending, and its result
 * becomes the script's bool. The two compact lists take another path: they read the commander
 * through commanderList and have no context argument.
 */
#include "python/pyoptioncombination.h"

#include "enginelog.h"
#include "motorlib/DataRequest.h"
#include "python/commanderlist.h"
#include "python/owningstrategy.h"
#include "python/pyfunctab.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <climits>
#include <memory>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kScriptMessage = 23;
constexpr size_t kMostLegs = 4;
constexpr int kEveryCombination = INT_MAX;
const char* const kStockOptionAccount = "STOCK_OPTION";

// The strategy of the context when it may send to a commander now; empty otherwise.
std::shared_ptr<Strategon> sendingStrategy(const py::object& contextInfo) {
    // Looked up by id on each call, so nothing here keeps the strategy between calls; the
    // shared_ptr holds it alive while the caller uses it.
    const std::shared_ptr<Strategon> strategy = owningStrategy(contextInfo.attr("request_id").cast<std::string>());
    if (!strategy || !strategy->isRequested()) return {};
    return strategy;
}

}  // namespace

bool makeOptionCombination(int combType, py::dict options, double volume, const std::string& accountID,
                           const std::string& strategyName, const std::string& extraText, py::object contextInfo) {
    if (contextInfo.attr("do_back_test").cast<bool>()) return false;
    const std::shared_ptr<Strategon> strategy = sendingStrategy(contextInfo);
    if (!strategy || !getTradeCommander()) return false;
    // Checked before the legs are converted, so a dict of 5 legs is refused with a message even if
    // one of its volumes is no int.
    if (options.size() < 1 || options.size() > kMostLegs) {
        const std::string message = "make_option_combination failed, optionList size invalid";
        DataRequest::sendMessage(kScriptMessage, message);
        strategy->sendOutputInfo("make option combination error:" + message, STD_DATA_ERROR);
        return false;
    }
    std::vector<std::pair<std::string, int>> legs;
    std::string summary;
    for (const auto item : options) {
        // Either cast can raise; that happens before the strategy is called, so a bad leg means
        // nothing is sent, not a shorter combination.
        legs.emplace_back(item.first.cast<std::string>(), item.second.cast<int>());
        // Two legs, A.SH with 1 and B.SH with 2, give the log text A.SH_1,B.SH_2, with its closing
        // comma.
        summary += legs.back().first + "_" + std::to_string(legs.back().second) + ",";
    }
    KD_LOG_INFO(engineLogger(), "[PYTHON MAKE OPTION COMBINATION] type={}, code = {} vol = {}", combType, summary,
                volume);
    // Only the result 1 counts as success; any other value becomes false for the script.
    return strategy->makeOptionCombination(combType, std::move(legs), volume, accountID, strategyName, extraText) == 1;
}

bool releaseOptionCombination(const std::string& comId, const std::string& accountID, int count,
                              const std::string& strategyName, const std::string& extraText,
                              py::object contextInfo) {
    if (contextInfo.attr("do_back_test").cast<bool>()) return false;
    const std::shared_ptr<Strategon> strategy = sendingStrategy(contextInfo);
    if (!strategy) return false;
    if (!getTradeCommander()) {
        KD_LOG_INFO(engineLogger(), "[PYTHON releaseOptionCombination] comId={}", comId);
        return false;
    }
    return strategy->releaseOptionCombination(accountID, kStockOptionAccount, comId, count, strategyName, extraText);
}

bool releaseOptionCombination(const std::string& comId, const std::string& accountID, const std::string& strategyName,
                              const std::string& extraText, py::object contextInfo) {
    return releaseOptionCombination(comId, accountID, kEveryCombination, strategyName, extraText,
                                    std::move(contextInfo));
}

py::list getClosedCompacts(const std::string& accountID, const std::string& accountType) {
    return commanderList(&TradeCommander::getStkClosedCompacts, accountID, accountType);
}

py::list getUnclosedCompacts(const std::string& accountID, const std::string& accountType) {
    return commanderList(&TradeCommander::getStkUnclosedCompacts, accountID, accountType);
}

}  // namespace se
