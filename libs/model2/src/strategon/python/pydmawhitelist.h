#pragma once
// get_DMA_whitelist: the DMA white list the calling strategy's trade commander keeps for an
// account. "python_work_thread", inside the script's call.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// One DMAWhitelistInfo copy per entry in ascending key order; empty without a commander, and
// empty with a WARN line when the commander reports failure (no partial list).
pybind11::list getDMAWhitelist(const std::string& accountID, const std::string& accountType);

}  // namespace se
