/*
 * Reads the formula list, splitting the third field of each row into its outputs and parsing each
 * as a moving average. One bad output rejects the file, and the caller's list is replaced only
 * after the last row.
 */
#include "SampleFormulas.h"

#include "SampleFile.h"
#include "utils/StringHelper.h"

namespace host {
namespace {

const char* const kHeader = "name,id,outputs";
const std::string kAverageOpen = "=MA(";

// "ma1=MA(5)": the output ma1, the average of 5 closes; false for any other form.
bool parseOutput(const std::string& text, se::FormulaOutput& output) {
    const size_t open = text.find(kAverageOpen);
    // An empty text gives npos and returns before back() is reached; position 0 would mean an
    // output without a name.
    if (open == 0 || open == std::string::npos || text.back() != ')') return false;
    const size_t digits = open + kAverageOpen.size();
    output.name = text.substr(0, open);
    // For "ma1=MA(5)", open is 3, digits is 7 and the size 9, so one character, "5", is parsed.
    // "ma1=MA()" leaves an empty text, which is no number.
    return parseNumber(text.substr(digits, text.size() - 1 - digits), output.bars) && output.bars >= 1;
}

}  // namespace

bool readSampleFormulas(const std::string& path, std::vector<se::FormulaDefinition>& formulas, std::string& error) {
    std::vector<se::FormulaDefinition> read;
    if (!readRows(path, kHeader, 3, 0, error, [&read](const std::vector<std::string>& fields) -> std::string {
            se::FormulaDefinition formula{fields[0], fields[1], {}};
            std::vector<std::string> outputs;
            utils::split(outputs, fields[2], "|");
            for (const std::string& text : outputs) {
                se::FormulaOutput output;
                if (!parseOutput(text, output)) return "an output must be <name>=MA(<bars>), bars at least 1: " + text;
                formula.outputs.push_back(output);
            }
            read.push_back(std::move(formula));
            return {};
        }))
        return false;
    formulas = std::move(read);
    return true;
}

}  // namespace host
