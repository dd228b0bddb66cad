#pragma once
// The formula library's dispatcher: the formulas the host defines, each with outputs that are
// moving averages of the close over a number of bars, run synchronously on the K-lines of the
// process's quote subscriber (se::DataRequest::getIQuoteSub). Any thread, under its lock.
#include "motorlib/RPCFormulaMetaResult.h"
#include "motorlib/RPCFormulaParam.h"
#include "motorlib/RPCFormulaResult.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace se {

struct FormulaOutput {
    std::string name;  // as results name it ("ma1")
    int bars = 1;      // the average's length, at least 1
};

struct FormulaDefinition {
    std::string name;  // as the index tree lists it ("MA")
    std::string id;    // the identifier a run is requested by
    std::vector<FormulaOutput> outputs;
};

class FormulaDispatch {
public:
    // The process's dispatcher, made on first use.
    static FormulaDispatch* getInstance();

    // Adds the formula, or replaces the one of the same identifier, and publishes the index tree
    // (kolm::queryIndexTree) with every formula in the order they were first added.
    void addFormula(const FormulaDefinition& formula);

    // Runs the formula of param.m_strFormulaId on the K-lines (kind 3001) of param's market, code,
    // period and dividend type inside [m_startTime, m_endTime], the latest m_nCount of them, and
    // returns once both results are filled: the meta result names each output with one column
    // (0, 1, ...); the result holds the bar times and one value series per column, NaN where an
    // average lacks bars. Both stay empty for an unknown identifier or without a quote subscriber.
    void subscribeFormulaSync(const RPCFormulaParam& param, std::shared_ptr<RPCFormulaMetaResult>* meta,
                              std::shared_ptr<RPCFormulaResult>* result);

    // The number of runs so far, for the host's diagnostics and tests.
    int runCount() const;

private:
    mutable std::mutex m_lock;
    std::vector<FormulaDefinition> m_formulas;
    int m_nRuns = 0;
};

}  // namespace se
