#pragma once
// The lists the host keeps per account, new issues and purchase limits, for scripts: each asks
// the calling strategy's trade commander (empty results without one). "python_work_thread",
// inside the script's call.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// A credit account's compacts, collateral stocks and short-sellable stocks (as CCreditSloCode).
pybind11::list getDebtContract(const std::string& accountID);
pybind11::list getAssureContract(const std::string& accountID);
pybind11::list getEnableShortContract(const std::string& accountID);
// A stock-option account's combination positions and locked underlying positions.
pybind11::list getCombOption(const std::string& accountID);
pybind11::list getOptionSubjectPosition(const std::string& accountID);

// The host's new issues that the quote source knows, of the kind "STOCK", "BOND" or (any other
// text) "ALL", in any case: code text -> {name, type, maxPurchaseNum, minPurchaseNum,
// purchaseDate, issuePrice}.
pybind11::dict getIpoData(const std::string& kind);
// The account's new-issue purchase limits: code text -> limit.
pybind11::dict getNewPurchaseLimit(const std::string& accountID);

}  // namespace se
