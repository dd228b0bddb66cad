/*
 * Keeps the registered formulas and runs one on request, on the caller's thread. A run finds the
 * formula by id, reads the bars of the requested series through DataRequest's quote subscriber and
 * turns their closes into one moving-average column per output. What comes back is split in two:
 * the meta object describes the columns, the result object holds time tags and values, and both
 * use the same column numbers. m_lock guards the formula list and the run counter, and is released
 * before the index tree is published or bars are queried.
 */
#include "exprkit/FormulaDispatch.h"

#include "motorlib/DataRequest.h"
#include "motorlib/FormulaLookup.h"
#include "quoter/KLineData.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TSMetaInfo.h"

#include <algorithm>
#include <limits>

namespace se {
namespace {

constexpr int kKLineMetaId = 3001;

// The average of the last `bars` closes at every bar; NaN until that many bars are in.
std::vector<double> movingAverage(const std::vector<double>& closes, int bars) {
    // A length below 1 counts as 1, which keeps the division valid; each value is then the close
    // itself.
    const size_t length = static_cast<size_t>(std::max(bars, 1));
    std::vector<double> values(closes.size(), std::numeric_limits<double>::quiet_NaN());
    double sum = 0.0;
    for (size_t i = 0; i < closes.size(); ++i) {
        sum += closes[i];
        // Drops the close that has just left the window. With length 3 and closes 10, 12, 14, 10,
        // the sum at i = 3 is 46 - 10 = 36, an average of 12.
        if (i >= length) sum -= closes[i - length];
        if (i + 1 >= length) values[i] = sum / static_cast<double>(length);
    }
    return values;
}

}  // namespace

FormulaDispatch* FormulaDispatch::getInstance() {
    static auto* dispatch = new FormulaDispatch();  // never destroyed: runs may start during exit
    return dispatch;
}

void FormulaDispatch::addFormula(const FormulaDefinition& formula) {
    std::vector<std::shared_ptr<RPCIndexTree>> tree;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto same = std::find_if(m_formulas.begin(), m_formulas.end(),
                                       [&](const FormulaDefinition& known) { return known.id == formula.id; });
        if (same == m_formulas.end()) {
            m_formulas.push_back(formula);
        } else {
            *same = formula;
        }
        // The tree is rebuilt from the full list on every call, in list order, and handed over
        // once the lock is released.
        for (const FormulaDefinition& known : m_formulas)
            tree.push_back(std::make_shared<RPCIndexTree>(RPCIndexTree{known.name, known.id}));
    }
    kolm::publishIndexTree(std::move(tree));
}

void FormulaDispatch::subscribeFormulaSync(const RPCFormulaParam& param, std::shared_ptr<RPCFormulaMetaResult>* meta,
                                           std::shared_ptr<RPCFormulaResult>* result) {
    // The run works on its own copy, so the lock is not held during the query and an addFormula
    // meanwhile cannot change the outputs halfway through.
    FormulaDefinition formula;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = std::find_if(m_formulas.begin(), m_formulas.end(),
                                        [&](const FormulaDefinition& known) { return known.id == param.m_strFormulaId; });
        if (found == m_formulas.end()) return;
        formula = *found;
        ++m_nRuns;
    }
    const std::shared_ptr<quoter::IQuoteSub> quotes = DataRequest::getIQuoteSub();
    if (!quotes) return;

    quoter::TSMetaInfo series;
    series.m_strMarket = param.m_strMarket;
    series.m_strCode = param.m_strCode;
    series.m_nMetaId = kKLineMetaId;
    series.m_nPeriod = param.m_nPeriod;
    quoter::TRegionInfo region;
    region.m_start = param.m_startTime;
    region.m_end = param.m_endTime;
    region.m_nCount = param.m_nCount;
    quoter::QuoterRecords records;
    quotes->queryData(series, region, records, param.m_nDividendType);

    auto runResult = std::make_shared<RPCFormulaResult>();
    std::vector<double> closes;
    for (const auto& record : records) {
        const auto* bar = dynamic_cast<const quoter::KLineData*>(record.get());
        // A skipped record adds neither tag, flag nor close, so the three lists stay equally long
        // and index i means the same bar in each.
        if (bar == nullptr) continue;
        runResult->timetags.push_back(quoter::TimeSeq{bar->time, 0});
        runResult->barFlags.push_back(0);
        closes.push_back(bar->close);
    }
    auto runMeta = std::make_shared<RPCFormulaMetaResult>();
    for (size_t column = 0; column < formula.outputs.size(); ++column) {
        const FormulaOutput& output = formula.outputs[column];
        runMeta->names.push_back(output.name);
        runMeta->columns.push_back({static_cast<int>(column)});
        runMeta->styles.push_back(0);
        runMeta->colours.push_back(0);
        runMeta->colourGiven.push_back(0);
        runMeta->flag1.push_back(0);
        runMeta->flag2.push_back(0);
        runMeta->flag3.push_back(0);
        // Column i takes its values from valueLists[columnSlots[i]]; here the slot equals the
        // column number.
        runResult->columnSlots.push_back(static_cast<int>(column));
        runResult->valueLists.push_back(movingAverage(closes, output.bars));
        runResult->columnKinds.push_back(0);
        runResult->noAxis.push_back(0);
    }
    runMeta->seriesCount = static_cast<int>(formula.outputs.size());
    // Assigned only when complete; the early returns above leave the caller's pointers as they
    // were.
    if (meta) *meta = std::move(runMeta);
    if (result) *result = std::move(runResult);
}

int FormulaDispatch::runCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nRuns;
}

}  // namespace se
