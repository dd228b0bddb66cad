/*
 * Turns a CSV file of algorithm parameters into nodes grouped by (algorithm, variant) and lends
 * them to the engine through a static hook. Reading and installing are separate steps: the map the
 * reader returns is moved into the hook's closure, which then owns it until the hook is cleared or
 * replaced.
 */
#include "SampleSmartAlgos.h"

#include "SampleFile.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace host {
namespace {

// In a folder of its own: the files at the top of the samples folder are quote series.
const char* const kFile = "smartalgos/parameters.csv";
const char* const kHeader = "algorithm,variant,paramId,dataType,name,key,valueRange,defaultValue,enumName,enumValue,unit,"
                            "valueRangByName,defaultValueByName";
constexpr size_t kFields = 13;
// The five fields before these are required, so 5 + 8 makes the 13 of kFields, and kTextKeys has
// to keep the column order of kHeader.
constexpr size_t kOptionalFields = 8;  // key and the texts after it
const char* const kTextKeys[] = {"key",       "valueRange", "defaultValue",    "enumName",          "enumValue",
                                 "unit",      "valueRangByName", "defaultValueByName"};

}  // namespace

se::FormulaEnv::SmartAlgoParams readSampleSmartAlgos(const std::string& samplesFolder, std::vector<std::string>& errors) {
    se::FormulaEnv::SmartAlgoParams parameters;
    const std::filesystem::path path = std::filesystem::path(samplesFolder) / kFile;
    std::error_code absent;
    // With the error_code overload a path that cannot be examined does not throw but counts as
    // absent.
    if (!std::filesystem::exists(path, absent)) return parameters;
    std::string error;
    const bool read = readRows(path.string(), kHeader, kFields, kOptionalFields, error,
                               [&parameters](const std::vector<std::string>& fields) -> std::string {
                                   auto node = boost::make_shared<kdservice::CAlgorithmsParamNode>();
                                   if (!parseNumber(fields[2], node->m_nParamId) || !parseNumber(fields[3], node->m_nDataType))
                                       return "paramId and dataType must be integers";
                                   node->m_strName = fields[4];
                                   // The texts start at field 5: i = 0 stores "key" from
                                   // fields[5], i = 7 stores "defaultValueByName" from fields[12].
                                   for (size_t i = 0; i < std::size(kTextKeys); ++i) node->m_texts[kTextKeys[i]] = fields[5 + i];
                                   parameters[{fields[0], fields[1]}].push_back(node);
                                   return {};
                               });
    if (!read) {
        errors.push_back(error);
        // Rows ahead of the faulty one are already in the map; clearing it keeps a half-read file
        // from being used.
        parameters.clear();
    }
    return parameters;
}

void installSmartAlgos(se::FormulaEnv::SmartAlgoParams parameters) {
    se::FormulaEnv::s_fGetSmartAlgoParam = [parameters = std::move(parameters)](
                                               const std::vector<std::string>& algorithms,
                                               se::FormulaEnv::SmartAlgoParams& out) {
        // insert leaves an (algorithm, variant) pair that out already holds as it is.
        for (const auto& entry : parameters)
            if (algorithms.empty() ||
                std::find(algorithms.begin(), algorithms.end(), entry.first.first) != algorithms.end())
                out.insert(entry);
    };
}

void uninstallSmartAlgos() { se::FormulaEnv::s_fGetSmartAlgoParam.clear(); }

}  // namespace host
