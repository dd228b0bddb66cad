/*
 * Turns a script's passorder call into one order for the strategy named by the context's request
 * id. The full form reads the context, finds the strategy, builds the key, account and record
 * name, and offers the order to the back test first; only outside a back test does it go to the
 * bar queue or the immediate send. The shorter forms call the full one with defaults. No order is
 * kept here: once handed over, it is the strategy's.
 */
#include "python/pypassorder.h"

#include "enginelog.h"
#include "python/owningstrategy.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace py = pybind11;

namespace se {
namespace {

// Separates the parts of a record's strategy name.
const char* const kStrategyNameSeparator = "_&&&_";
constexpr size_t kCutKeyLength = 254;
constexpr int kSendOnAnyBar = 2;

// The script line of the order call, from the strategy's context object.
int callLine(Strategon& strategy) {
    // Tested before get(), since a strategy can exist without a context object; pybind11 turns the
    // std::runtime_error into a Python RuntimeError in the script.
    const WorkThreadObject& context = strategy.getPyContext();
    if (!context)
        throw std::runtime_error("passorder: the strategy " + strategy.getRequestId() + " has no script loaded");
    return context.get().attr("get_function_line")().cast<int>();
}

}  // namespace

std::string passorderKey(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                         int prType, double modelVolume, const std::string& strategyName, int quickTrade, int line,
                         OrderKeyLength length) {
    const auto format = [&](char* out, size_t size) {
        return std::snprintf(out, size, "%d_%d_%s_%s_%d_%f_%s_%d_%d", opType, orderType, accountID.c_str(),
                             orderCode.c_str(), prType, modelVolume, strategyName.c_str(), quickTrade, line);
    };
    // Formatted once on the stack; again, to its whole length, only for a longer key asked whole.
    char buffer[256];
    static_assert(kCutKeyLength < sizeof buffer, "a cut key fits the buffer");
    const size_t wholeLength = static_cast<size_t>(format(buffer, sizeof buffer));
    if (length == OrderKeyLength::Cut) return std::string(buffer, std::min(wholeLength, kCutKeyLength));
    // Strictly less, since the terminator needs a place too: 255 characters fit the 256 bytes, 256
    // do not.
    if (wholeLength < sizeof buffer) return std::string(buffer, wholeLength);
    std::string key(wholeLength, '\0');
    // The extra 1 is for the terminator, which lands on the string's own closing null at
    // key[wholeLength]; without it the last character would be lost.
    format(key.data(), wholeLength + 1);
    return key;
}

std::string recordStrategyName(const std::string& strategyName, const std::string& userOrderId,
                               const std::string& formulaName) {
    // The separators stay when a part is empty, which keeps the formula name third: empty, empty
    // and f give _&&&__&&&_f.
    return strategyName + kStrategyNameSeparator + userOrderId + kStrategyNameSeparator + formulaName;
}

PassorderTarget passorderTarget(Strategon& strategy, int opType, int orderType, const std::string& accountID,
                                const std::string& orderCode, int prType, double modelVolume,
                                const std::string& strategyName, int quickTrade, const std::string& userOrderId,
                                OrderKeyLength keyLength) {
    const int line = callLine(strategy);
    // The key takes accountID as given, while the account field falls back to the context's
    // account. An order with an empty accountID thus keeps its key when the context account
    // changes.
    return {passorderKey(opType, orderType, accountID, orderCode, prType, modelVolume, strategyName, quickTrade, line,
                         keyLength),
            accountID.empty() ? strategy.getContextInfo().account_id : accountID,
            recordStrategyName(strategyName, userOrderId, strategy.getFormulaName())};
}

OrderContext readOrderContext(const py::object& contextInfo) {
    OrderContext context;
    context.requestId = contextInfo.attr("request_id").cast<std::string>();
    // pypassorder uses the bar index and bar count only for its log line, yet a context without
    // them raises here and stops the order.
    context.barpos = contextInfo.attr("barpos").cast<int>();
    context.totalBars = contextInfo.attr("time_tick_size").cast<int>();
    return context;
}

std::shared_ptr<Strategon> orderingStrategy(const std::string& requestId, const std::string& linePrefix) {
    std::shared_ptr<Strategon> strategy = owningStrategy(requestId);
    if (!strategy) KD_LOG_INFO(engineLogger(), "{}formula instance not found, {}", linePrefix, requestId);
    return strategy;
}

bool passorderToRunBacktest(Strategon& strategy, const PassorderTarget& target, int opType, int orderType,
                            const std::string& orderCode, int prType, double modelPrice, double modelVolume) {
    if (!strategy.getBackTest()) return false;
    strategy.passorderToBacktest(opType, orderType, target.account, orderCode, prType, modelPrice, modelVolume,
                                 target.name);
    return true;
}

void passorderToQueueOrSend(Strategon& strategy, const PassorderTarget& target, int opType, int orderType,
                            const std::string& orderCode, int prType, double modelPrice, double modelVolume,
                            int64_t extraId, int quickTrade) {
    const auto& [key, account, name] = target;
    // The last argument of the quick call restricts the send to the last bar: quickTrade 1 passes
    // true, 2 passes false. quickTrade 0 never reaches that branch.
    if (quickTrade == 0)
        strategy.setPassorderArguments(key, opType, orderType, account, orderCode, prType, modelPrice, modelVolume,
                                       extraId, name);
    else
        strategy.setQuickPassorderArguments(key, opType, orderType, account, orderCode, prType, modelPrice,
                                            modelVolume, extraId, name, quickTrade != kSendOnAnyBar);
}

int pypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                const std::string& userOrderId, py::object contextInfo) {
    const auto [requestId, barpos, totalBars] = readOrderContext(contextInfo);
    KD_LOG_INFO(engineLogger(),
                ">>> [PYTHON PASSORDER] [pyDoOrder] python passorder start, opType:{}, orderType:{}, accountID:{}, "
                "orderCode:{}, prType:{}, modelPrice:{}, modelVolume:{}, strategyName1:{}, quickTrade:{}, "
                "userOrderId1:{}, requestID:{}, barpos:{}, totalbar:{}",
                opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName, quickTrade,
                userOrderId, requestId, barpos, totalBars);
    const std::shared_ptr<Strategon> strategy = orderingStrategy(requestId, "passorder cp, ");
    if (!strategy) return -1;
    // Built before the back-test check because either way the order needs the account and name;
    // the script's call line is therefore read in a back test as well, although
    // passorderToBacktest gets no key.
    const PassorderTarget target = passorderTarget(*strategy, opType, orderType, accountID, orderCode, prType,
                                                   modelVolume, strategyName, quickTrade, userOrderId);
    if (passorderToRunBacktest(*strategy, target, opType, orderType, orderCode, prType, modelPrice, modelVolume))
        return 0;
    // Everything the readiness warning needs is read before the order is handed over, so that a
    // context that lacks it raises before anything was queued or posted.
    const bool warnsIfNotReady = quickTrade != kSendOnAnyBar;
    // previous_bar is fetched only when the warning can apply; for quickTrade 2 the 0 is a filler
    // that cannot equal -1.
    const int lastRunBar = warnsIfNotReady ? contextInfo.attr("context").cast<ContextInfo&>().previous_bar : 0;
    passorderToQueueOrSend(*strategy, target, opType, orderType, orderCode, prType, modelPrice, modelVolume, 0,
                           quickTrade);
    // Only a log line: the order has already been handed over, and the call still returns 0.
    if (warnsIfNotReady && lastRunBar == -1)
        KD_LOG_WARN(engineLogger(), "[WARN] 行情未初始化完成，passorder无法以qucikTrade={}模式委托下单! reqid={}",
                    quickTrade, requestId);
    return 0;
}

int pypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                double modelPrice, double modelVolume, const std::string& strategyName, py::object contextInfo) {
    return pypassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName, 0,
                       std::string(), std::move(contextInfo));
}

int pypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                py::object contextInfo) {
    return pypassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName,
                       quickTrade, std::string(), std::move(contextInfo));
}

int pypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                double modelPrice, double modelVolume, int quickTrade, py::object contextInfo) {
    // The eighth argument is an int here and text in the form with a strategy name; that type
    // alone tells the two nine-argument forms apart.
    return pypassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, std::string(),
                       quickTrade, std::string(), std::move(contextInfo));
}

int pypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                double modelPrice, double modelVolume, py::object contextInfo) {
    return pypassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, std::string(), 0,
                       std::string(), std::move(contextInfo));
}

}  // namespace se
