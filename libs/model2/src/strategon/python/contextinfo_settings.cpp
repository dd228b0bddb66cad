// The context's settings: what a script states about how its run is to be traded. They are only
// recorded here; the engine and the trading functions read them later.
#include "enginelog.h"
#include "function/pyfunction.h"
#include "python/barmessage.h"
#include "python/contextinfo.h"
#include "python/pyfunctab.h"
#include "utils/Log.h"
#include "utils/StringHelper.h"

#include <fmt/ranges.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

const char* const kInvalidCodesWarning = "[系统][WARNING][set_universe]无效股票代码:";

// Whether the quote subscriber knows the code as an instrument; never without a subscriber.
bool isKnownInstrument(quoter::IQuoteSub* subscriber, const std::string& stockCode) {
    std::string market, code;
    // The null test comes first, so the subscriber is used below only when it exists and the text
    // could be split.
    if (subscriber == nullptr || !splitStockCode(stockCode, market, code)) return false;
    return subscriber->getInstrumentDetail(market, code) != nullptr;
}

}  // namespace

// Each call replaces account_id, so the last account set is the current one. An empty type leaves
// account_types untouched, and other types are recorded in upper case, "stock" as "STOCK".
void ContextInfo::setAccount(const std::string& accountId, const std::string& accountType) {
    account_id = accountId;
    if (!accountType.empty()) account_types.insert({accountId, utils::toUpper(accountType)});
}

void ContextInfo::setAccount(const std::string& accountId) { setAccount(accountId, std::string()); }

void ContextInfo::setSlippage(int type, double value) {
    trade_costs->slippage_type = type;
    trade_costs->slippage() = value;
}

// A bare value is recorded with type 0, replacing any type set before.
void ContextInfo::setSlippage(double value) { setSlippage(0, value); }

void ContextInfo::setCommission(int type, const py::list& values) {
    // The order of this table is the order in which a script must list its values, from open_tax
    // to margin_ratio.
    double TradeCostSettings::*const fields[] = {
        &TradeCostSettings::open_tax,         &TradeCostSettings::close_tax,
        &TradeCostSettings::open_commission,  &TradeCostSettings::close_commission,
        &TradeCostSettings::close_tdaycommission, &TradeCostSettings::min_commission,
        &TradeCostSettings::margin_ratio};
    // Values past the seventh are ignored, and a shorter list leaves the remaining fields as they
    // were: two values change open_tax and close_tax alone.
    const size_t used = std::min(values.size(), std::size(fields));
    for (size_t i = 0; i < used; ++i) (*trade_costs).*fields[i] = values[i].cast<double>();
    trade_costs->commission_type = type;
}

// One rate serves opening, closing and same-day closing. The taxes, the minimum commission and the
// margin ratio keep their earlier values.
void ContextInfo::setCommission(int type, double value) {
    trade_costs->commission_type = type;
    trade_costs->open_commission = trade_costs->close_commission = trade_costs->close_tdaycommission = value;
}

void ContextInfo::set_universe(const py::list& codes) {
    std::vector<std::string> texts;
    texts.reserve(codes.size());
    // All elements are converted before the lists are cleared, so an element that is not text
    // throws while the old universe is still intact.
    for (const py::handle code : codes) texts.push_back(code.cast<std::string>());
    KD_LOG(engineLogger(), in_init ? utils::LOG_INFO : utils::LOG_DEBUG,
           "ContextInfo::set_universe requestID:{}, sl:[{}, {}]", request_id, texts.size(), fmt::join(texts, ", "));
    // A call replaces the universe instead of adding to it, so an empty list empties it.
    universe.clear();
    history_universe.clear();
    // The local shared pointer keeps the subscriber alive for the whole loop. Without a
    // subscriber, every code counts as invalid.
    const std::shared_ptr<quoter::IQuoteSub> subscriber = quote_subscriber.get();
    std::string invalid;
    for (const std::string& text : texts) {
        if (isKnownInstrument(subscriber.get(), text)) {
            universe.push_back(text);
            history_universe.push_back(text);
        } else {
            invalid += text + " ";
        }
    }
    // Unknown codes are gathered into one notice, and the known ones stay in the universe.
    if (invalid.empty()) return;
    // Outside a script callback no frame holds the script's context: the notice then reads this one.
    py::object context = findPyContext();
    // The reference policy leaves ownership of this object with C++, so Python does not delete it
    // when the wrapper goes.
    if (context.is_none()) context = py::cast(this, py::return_value_policy::reference);
    sendBarMessage(kInvalidCodesWarning + invalid, context);
}

// The script gets a new list, so changing it does not change the universe.
py::list ContextInfo::getUniverse() const {
    py::list codes;
    for (const std::string& code : universe) codes.append(py::str(code));
    return codes;
}

// The texts are stored unparsed, and each call adds an entry, even for a function already listed.
void ContextInfo::runTime(const std::string& funcName, const std::string& period, const std::string& startTime,
                          const std::string& market) {
    run_time_entries.push_back({funcName, period, startTime, market});
}

}  // namespace se
