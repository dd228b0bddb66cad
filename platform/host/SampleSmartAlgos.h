#pragma once
// The smart-algorithm samples (runtime/samples/README.md), "smartalgos/parameters.csv" in the samples folder:
// one parameter of one algorithm's variant a line. install() answers the engine's
// smart-algorithm hook (FormulaEnv::s_fGetSmartAlgoParam) with them.
#include "motorlib/FormulaEnv.h"

#include <string>
#include <vector>

namespace host {

// The parameters of the file, by (algorithm, variant) in file order. Without the file there are
// none; a file that cannot be used adds one error text and gives none.
se::FormulaEnv::SmartAlgoParams readSampleSmartAlgos(const std::string& samplesFolder, std::vector<std::string>& errors);

// The hook answers the algorithms asked for with their parameters (every algorithm for an empty
// list); uninstall() clears it.
void installSmartAlgos(se::FormulaEnv::SmartAlgoParams parameters);
void uninstallSmartAlgos();

}  // namespace host
