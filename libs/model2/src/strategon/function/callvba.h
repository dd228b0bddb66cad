#pragma once
// call_vba: an output of a formula of the formula library for any instrument, read at a bar of the
// running strategy. The formula runs synchronously; its output series is cached per strategy and
// call (function/callvbacache.h), so that later bars read it from memory. The last bar always runs
// the formula again. "python_work_thread", holding the interpreter lock.
#include "function/callvbacache.h"
#include "motorlib/RPCFormulaMetaResult.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace se {

// The value of output OUTPUT of formula FORMULA (spec "FORMULA.OUTPUT") for the instrument
// "CODE.MARKET" at the bar (-1 the current one), for the period and dividend-type names (empty:
// the context's period, the strategy's dividend type). -1.0 for a spec or code without a dot, no
// strategy, a run without results, an unknown output or a text output. Errors of the context
// object (a missing request_id or period, an is_last_bar without a truth value) are raised.
double callVba(const std::string& spec, const std::string& stockCode, const std::string& period,
               const std::string& dividendType, int bar, const pybind11::object& context);

// The index of the output name (any case) among the meta result's output names, which are split at
// "," when they are fewer than the result's columns; -1, with a WARN line naming every output,
// when none matches or the match has no column of its own.
int findTag(std::shared_ptr<RPCFormulaMetaResult> meta, std::vector<std::vector<double>>& columns,
            const std::string& spec, const std::string& stockCode, const std::string& outputName);

// The cache key of a call: "<spec>_<stockCode>_<periodMs>_<dividendType>".
std::string makeCallVbaKey(const std::string& spec, const std::string& stockCode, int64_t periodMs, int dividendType);

// The value of the last bar at or before the time tag (the first bar when all lie after it); -1.0
// for a series without times or without a value there.
double callVbaValueAt(int64_t timetag, std::shared_ptr<CallVbaSeries> series);

}  // namespace se
