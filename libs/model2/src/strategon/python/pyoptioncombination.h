#pragma once
// The script's stock-option combination requests and its credit compact lists.
// "python_work_thread", inside the script's call.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// Hands a combination of 1 to 4 legs (option code "code.market" to leg volume, in the dict's order)
// to the strategy, which sends it to the host's commander. False when nothing was sent: a back
// test, no strategy, a strategy that may not trade, no commander, or a leg count out of range (the
// only case reported: message 23 and the strategy's output at level 2). A key that is no text or
// a volume that is no int raises to the script.
bool makeOptionCombination(int combType, pybind11::dict options, double volume, const std::string& accountID,
                           const std::string& strategyName, const std::string& extraText,
                           pybind11::object contextInfo);

// Asks the host's commander to release the combination (account type "STOCK_OPTION"); false when
// nothing was sent, as above (without a commander also an INFO line).
bool releaseOptionCombination(const std::string& comId, const std::string& accountID, int count,
                              const std::string& strategyName, const std::string& extraText,
                              pybind11::object contextInfo);
// The same with the count 2147483647.
bool releaseOptionCombination(const std::string& comId, const std::string& accountID, const std::string& strategyName,
                              const std::string& extraText, pybind11::object contextInfo);

// The account's closed and open compacts at the calling strategy's commander, copied; empty without
// a commander. Without a context object on the Python stack they raise AttributeError.
pybind11::list getClosedCompacts(const std::string& accountID, const std::string& accountType);
pybind11::list getUnclosedCompacts(const std::string& accountID, const std::string& accountType);

}  // namespace se
