#pragma once
// The formula sample (runtime/samples/README.md), "formulas/formulas.csv" of the samples folder:
// the formulas of the formula library, each output a moving average of the close.
#include "exprkit/FormulaDispatch.h"

#include <string>
#include <vector>

namespace host {

// Reads the file: the header "name,id,outputs", then one formula a line, its outputs
// "<output>=MA(<bars>)" separated by "|". False, formulas unchanged, when it cannot be read or
// breaks the format; error then names the file and the line.
bool readSampleFormulas(const std::string& path, std::vector<se::FormulaDefinition>& formulas, std::string& error);

}  // namespace host
