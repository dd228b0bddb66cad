/*
 * Answers script queries about a run's bars by finding the strategy behind the script's context
 * object and reading values it already holds. The three lookups by index turn the index into the
 * bar's time tag and use that tag as the key, either for the bar's group result or for the
 * net-value map. They run inside one logging wrapper, so a failure becomes a log line and a
 * default answer rather than an exception in the script. The month query works outside that
 * wrapper and lets errors through.
 */
#include "python/pyresultrecords.h"

#include "enginelog.h"
#include "python/owningstrategy.h"
#include "python/strategon.h"
#include "utils/DateTime.h"
#include "utils/Log.h"
#include "utils/StringHelper.h"

#include <limits>
#include <map>
#include <memory>
#include <mutex>

namespace py = pybind11;

namespace se {
namespace {

struct RecordKind {
    const char* name;
    RPCGroupResult::Table table;
};

// The names must stay in upper case, because getResultRecords upper-cases the script's text before
// comparing it with them.
const RecordKind kRecordKinds[] = {
    {"BUYS", RPCGroupResult::kBuys},
    {"SELLS", RPCGroupResult::kSells},
    {"HOLDINGS", RPCGroupResult::kHoldings},
    {"HISTORYSUMS", RPCGroupResult::kHistorySums},
    {"DEALDETAILS", RPCGroupResult::kDealDetails},
};

// Runs read; a failure is logged as "[<function>]error: <text>" (a Python error or a standard
// exception) or "[<function>]unknown error!" and leaves the result read had made so far.
template <class Read>
void readLogged(const char* function, Read read) {
    try {
        // The callers' lambdas capture their result by reference, so whatever they assigned or
        // appended before a throw survives it.
        read();
    } catch (const py::error_already_set& error) {
        KD_LOG_ERROR(engineLogger(), "[{}]error: {}", function, error.what());
    } catch (const std::exception& error) {
        KD_LOG_ERROR(engineLogger(), "[{}]error: {}", function, error.what());
    } catch (...) {
        KD_LOG_ERROR(engineLogger(), "[{}]unknown error!", function);
    }
}

}  // namespace

double getTradeCurve(int index, py::object contextInfo) {
    double value = 0.0;
    // The strategy maps a negative index to the first bar, so without this test -1 would return
    // that bar's value.
    if (index < 0) return value;
    readLogged("get_trade_curve", [&] {
        const std::shared_ptr<Strategon> strategy = contextStrategy(contextInfo);
        if (!strategy) return;
        const std::shared_ptr<RPCGroupResult> result = strategy->getGroupResult(strategy->getTimetag(index));
        if (result) value = result->tradeCurve;
    });
    return value;
}

double getProductNetValue(int index, py::object contextInfo) {
    double value = 0.0;
    readLogged("get_product_net_value", [&] {
        const std::shared_ptr<Strategon> strategy = contextStrategy(contextInfo);
        if (!strategy) return;
        const std::map<int64_t, double>& values = strategy->getProductNetValues();
        // A negative index is not refused here, unlike in getTradeCurve: it reads the first bar's
        // entry.
        const auto found = values.find(strategy->getTimetag(index));
        if (found != values.end()) value = found->second;
    });
    // 0 would read as a worthless product: it marks a bar without a net value, as a failure does.
    return value == 0.0 ? -1.0 : value;
}

py::list getResultRecords(const std::string& kind, int index, py::object contextInfo) {
    // One lock serves the calls for every strategy; being recursive, it lets a nested call on the
    // same thread pass.
    static std::recursive_mutex lock;
    std::lock_guard<std::recursive_mutex> held(lock);
    py::list records;
    if (index < 0) return records;
    readLogged("get_result_records", [&] {
        const std::shared_ptr<Strategon> strategy = contextStrategy(contextInfo);
        if (!strategy) return;
        const std::shared_ptr<RPCGroupResult> result = strategy->getGroupResult(strategy->getTimetag(index));
        if (!result) return;
        const std::string wanted = utils::toUpper(kind);
        for (const RecordKind& known : kRecordKinds) {
            if (wanted != known.name) continue;
            for (const auto& entry : result->tables[known.table])
                records.append(py::cast(RPCBuyAndSellInfo(entry.second)));
            // Leaves only the lambda; the list is returned below.
            return;
        }
    });
    return records;
}

int getMonth(py::object contextInfo) {
    const std::shared_ptr<Strategon> strategy = contextStrategy(contextInfo);
    if (!strategy) return std::numeric_limits<int>::min();
    int date = 0, time = 0;
    utils::millisecondsToTime(strategy->getTimetag(strategy->getCurrentBar()), date, time);
    // The date is read as year, month, day digits: 20240315 % 10000 is 315, and 315 / 100 gives 3.
    return date % 10000 / 100;
}

}  // namespace se
