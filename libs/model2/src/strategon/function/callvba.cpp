/*
 * Lets a script read one output of another formula at one bar. The call splits the formula and
 * stock texts, resolves the calling formula through the context's request id, and turns the bar
 * into a timetag. A series stored earlier under the same request id and key answers at once,
 * except on the last bar; otherwise the formula is run synchronously, its output is located by
 * name and the series is stored. Either way the value is then looked up by time, not by bar index,
 * so the two formulas need not share the same bars.
 */
#include "function/callvba.h"

#include "enginelog.h"
#include "exprkit/FormulaDispatch.h"
#include "exprkit/IdGenerator.h"
#include "motorlib/FormulaLookup.h"
#include "motorlib/IFormula.h"
#include "motorlib/RPCFormulaParam.h"
#include "motorlib/RPCFormulaResult.h"
#include "motorlib/RPCIndexTree.h"
#include "utils/Encoding.h"
#include "utils/Log.h"
#include "utils/Singleton.h"
#include "utils/StringHelper.h"

#include <algorithm>
#include <cmath>
#include <climits>

namespace py = pybind11;

namespace se {
namespace {

// Returned for every failure, so a caller cannot tell it from an output whose real value is -1.
constexpr double kNoValue = -1.0;
constexpr int kTextColumn = 3;
constexpr int kSyncRunKind = 3;

// The identifier the index tree gives the formula name (the last node of that name); the name
// itself when no node has it.
std::string formulaIdentifier(const std::string& formulaName) {
    std::vector<std::shared_ptr<RPCIndexTree>> tree;
    kolm::queryIndexTree(tree);
    std::string identifier = formulaName;
    for (const auto& node : tree)
        if (node && node->name == formulaName) identifier = node->id;
    return identifier;
}

// Asks for the full time range with an unlimited count, not just the bar wanted, because the
// stored result has to answer other bars too. A period of 0 ms is flagged separately in
// m_nZeroPeriod.
RPCFormulaParam formulaRequest(const std::string& formulaName, const std::string& market, const std::string& code,
                               int64_t periodMs, int dividendCode) {
    RPCFormulaParam request;
    request.m_nFlags = 0;
    request.m_nZeroPeriod = periodMs == 0 ? 1 : 0;
    request.m_strMarket = market;
    request.m_strCode = code;
    request.m_nPeriod = periodMs;
    request.m_strFormulaId = formulaIdentifier(formulaName);
    request.m_startTime = quoter::TimeSeq::TIME_START2;
    request.m_endTime = quoter::TimeSeq::TIME_LASTED;
    request.m_nCount = INT_MAX;
    request.m_cCountFlag = 0;
    request.m_nDividendType = dividendCode;
    request.m_nRunKind = kSyncRunKind;
    request.m_strRequestId = utils::CSingletonT<IdGenerator>::instance()->genId(0, request.m_strFormulaId, code);
    request.m_nReserved = 0;
    return request;
}

FormulaDispatch* dispatcher() {
    static FormulaDispatch* const dispatch = FormulaDispatch::getInstance();
    return dispatch;
}

// The output's values of a run, or empty when the output is unknown, a text or has no series.
std::shared_ptr<CallVbaSeries> runFormula(const RPCFormulaParam& request, const std::string& spec,
                                          const std::string& stockCode, const std::string& outputName) {
    // Both pointers are filled by the synchronous call; if either is still null there is nothing
    // to read.
    std::shared_ptr<RPCFormulaMetaResult> meta;
    std::shared_ptr<RPCFormulaResult> result;
    dispatcher()->subscribeFormulaSync(request, &meta, &result);
    if (!meta || !result) return nullptr;
    auto series = std::make_shared<CallVbaSeries>();
    series->times.reserve(result->timetags.size());
    for (const quoter::TimeSeq& time : result->timetags) series->times.push_back(time.m_nTime);
    const int output = findTag(meta, result->valueLists, spec, stockCode, outputName);
    if (output < 0) return nullptr;
    // findTag returns only an index whose column list exists and is not empty, so front() needs no
    // further check here.
    const int column = meta->columns[static_cast<size_t>(output)].front();
    if (column < 0) return nullptr;
    const auto at = static_cast<size_t>(column);
    if (at < result->columnKinds.size() && result->columnKinds[at] == kTextColumn) return nullptr;
    if (at >= result->columnSlots.size()) return nullptr;
    // Values are reached in two hops: the output names a column, and the column names a slot in
    // valueLists. With columns[1] = {2} and columnSlots[2] = 0, output 1 reads valueLists[0]. A
    // negative or out-of-range slot means no series.
    const int slot = result->columnSlots[at];
    if (slot < 0 || static_cast<size_t>(slot) >= result->valueLists.size()) return nullptr;
    series->values = result->valueLists[static_cast<size_t>(slot)];
    return series;
}

}  // namespace

// Joins everything that changes the result, so runs differing in period or dividend type never
// share a series: "f.ma5", "600000.SH", 60000 and 0 give "f.ma5_600000.SH_60000_0".
std::string makeCallVbaKey(const std::string& spec, const std::string& stockCode, int64_t periodMs, int dividendType) {
    return spec + "_" + stockCode + "_" + std::to_string(periodMs) + "_" + std::to_string(dividendType);
}

double callVbaValueAt(int64_t timetag, std::shared_ptr<CallVbaSeries> series) {
    if (!series || series->times.empty()) return kNoValue;
    // Takes the last time not after the timetag, which needs times in ascending order. With times
    // 100, 200, 300, a timetag of 250 gives position 1, and 200 also gives 1. A timetag before the
    // first time falls back to position 0.
    const auto after = std::upper_bound(series->times.begin(), series->times.end(), timetag);
    const size_t position = after == series->times.begin() ? 0 : static_cast<size_t>(after - series->times.begin()) - 1;
    // Values can be shorter than times, so the position is checked against them separately.
    return position < series->values.size() ? series->values[position] : kNoValue;
}

// Returns the index of the output in meta->columns, or -1 after logging the names it did find. The
// caller must pass a non-null meta; of the value lists only their number is used.
int findTag(std::shared_ptr<RPCFormulaMetaResult> meta, std::vector<std::vector<double>>& columns,
            const std::string& spec, const std::string& stockCode, const std::string& outputName) {
    std::vector<std::string> names;
    // Fewer names than value lists suggests that one entry holds several names joined by commas,
    // so those are split: "ma5,ma10" with two lists becomes "ma5" and "ma10". Otherwise the names
    // are taken as they are, commas included.
    if (meta->names.size() < columns.size()) {
        for (const std::string& name : meta->names) {
            if (name.find(',') == std::string::npos) {
                names.push_back(name);
                continue;
            }
            std::vector<std::string> pieces;
            utils::split(pieces, name, ",");
            names.insert(names.end(), pieces.begin(), pieces.end());
        }
    } else {
        names = meta->names;
    }
    // Only the requested name is lowered, so "MA5" finds a listed "ma5"; among equal names the
    // first wins.
    const std::string wanted = utils::toLower(outputName);
    const auto found = std::find(names.begin(), names.end(), wanted);
    // A name of the expanded list may lie past the outputs that have columns: no output to read.
    if (found != names.end() && static_cast<size_t>(found - names.begin()) < meta->columns.size() &&
        !meta->columns[static_cast<size_t>(found - names.begin())].empty())
        return static_cast<int>(found - names.begin());
    std::string listed;
    for (const std::string& name : names) listed += name + ", ";
    KD_LOG_WARN(engineLogger(), "[call_vba] output not found, {}, {}, vba outputs: {}", spec, stockCode, listed);
    return -1;
}

// Touches Python attributes of the context, so the interpreter lock must be held for the call.
double callVba(const std::string& spec, const std::string& stockCode, const std::string& period,
               const std::string& dividendType, int bar, const py::object& context) {
    // Converted before splitting, so the formula name, the output name and the key all use the
    // same encoding.
    std::string utf8Spec = spec;
    utils::safeGbk2Utf8(utf8Spec);
    std::vector<std::string> specParts, codeParts;
    utils::split(specParts, utf8Spec, ".");
    // Needs "formula.output" and "code.market"; parts beyond the second are ignored when the
    // request is built, though they stay in the key.
    if (specParts.size() < 2) return kNoValue;
    utils::split(codeParts, stockCode, ".");
    if (codeParts.size() < 2) return kNoValue;

    const std::string requestId = context.attr("request_id").cast<std::string>();
    const std::shared_ptr<IFormula> formula = kolm::getFormula(requestId);
    if (!formula) return kNoValue;
    // An empty period or dividend type means the caller's own setting. Both are resolved to
    // numbers before the key is built, so leaving one out and spelling out the same setting reach
    // the same stored series.
    const std::string periodText = period.empty() ? context.attr("period").cast<std::string>() : period;
    const int64_t periodMs = formula->periodToMilliseconds(periodText);
    const int dividendCode = dividendType.empty() ? formula->getDividendType() : formula->dividendTypeCode(dividendType);
    const std::string key = makeCallVbaKey(utf8Spec, stockCode, periodMs, dividendCode);
    // A bar of -1 stands for the calling formula's current bar.
    const int64_t timetag = formula->getTimetag(bar == -1 ? formula->getCurrentBar() : bar);

    // The last bar always runs the formula again: its newest bar may have changed.
    const bool lastBar = static_cast<bool>(py::bool_(context.attr("is_last_bar")()));
    if (!lastBar) {
        if (const std::shared_ptr<CallVbaSeries> cached = findCallVbaSeries(requestId, key))
            return callVbaValueAt(timetag, cached);
    }

    // The stock text is "code.market" while the request takes market first, hence the swapped
    // parts.
    const RPCFormulaParam request = formulaRequest(specParts[0], codeParts[1], codeParts[0], periodMs, dividendCode);
    const std::shared_ptr<CallVbaSeries> series = runFormula(request, utf8Spec, stockCode, specParts[1]);
    if (!series) return kNoValue;
    // A lone NaN is no output worth keeping: the next bar asks again.
    if (series->values.size() > 1 || (series->values.size() == 1 && !std::isnan(series->values.front())))
        storeCallVbaSeries(requestId, key, series);
    return callVbaValueAt(timetag, series);
}

}  // namespace se
