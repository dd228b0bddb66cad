#pragma once
// passorder, the basic order function of the script's API, in its five forms. Each runs on
// "python_work_thread" with the interpreter lock, inside the script's call. It finds the strategy
// by the context's request_id (-1 and an INFO line when there is none) and hands the order to one
// receiver: the back-test object of a back-test run, the bar queue (quickTrade 0) or an immediate
// send (quickTrade 2 on any bar, other values on the last bar only); 0 once handed over. A context
// attribute that is missing or of the wrong type, and an account text that cannot be split, raise
// to the script.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>

namespace se {

class Strategon;

// The full form.
int pypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                const std::string& userOrderId, pybind11::object contextInfo);
// The shorter forms fill quickTrade 0 and empty texts for what they lack.
int pypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                double modelPrice, double modelVolume, const std::string& strategyName, pybind11::object contextInfo);
int pypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                pybind11::object contextInfo);
int pypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                double modelPrice, double modelVolume, int quickTrade, pybind11::object contextInfo);
int pypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                double modelPrice, double modelVolume, pybind11::object contextInfo);

// The order key: "%d_%d_%s_%s_%d_%f_%s_%d_%d" of opType, orderType, the account as the script gave
// it, orderCode, prType, modelVolume, strategyName, quickTrade and the call line. The passorder
// family cuts it at 254 characters; income-swap orders keep it whole, so that orders of long
// strategy names from different lines never share a key. The bar queue keeps one order per key.
enum class OrderKeyLength { Cut, Whole };
std::string passorderKey(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                         int prType, double modelVolume, const std::string& strategyName, int quickTrade, int line,
                         OrderKeyLength length = OrderKeyLength::Cut);

// The record's strategy name: strategyName, "_&&&_", userOrderId, "_&&&_", formula name.
std::string recordStrategyName(const std::string& strategyName, const std::string& userOrderId,
                               const std::string& formulaName);

// What the order functions read of the context first: its request id, bar index and bar count.
// A missing attribute or one of the wrong type raises to the script.
struct OrderContext {
    std::string requestId;
    int barpos = 0;
    int totalBars = 0;
};
OrderContext readOrderContext(const pybind11::object& contextInfo);

// The strategy of the request id; empty, after the INFO line "<linePrefix>formula instance not
// found, <request id>", when there is none.
std::shared_ptr<Strategon> orderingStrategy(const std::string& requestId, const std::string& linePrefix);

// What an order of the passorder family goes to its receiver with, for a found strategy: the order
// key (from the script's call line), the account (the context account for an empty accountID) and
// the record strategy name. Raises to the script when the strategy has no script loaded.
struct PassorderTarget {
    std::string key;
    std::string account;
    std::string name;
};
PassorderTarget passorderTarget(Strategon& strategy, int opType, int orderType, const std::string& accountID,
                                const std::string& orderCode, int prType, double modelVolume,
                                const std::string& strategyName, int quickTrade, const std::string& userOrderId,
                                OrderKeyLength keyLength = OrderKeyLength::Cut);

// A back-test run trades with its back test only, whatever the script made of do_back_test: in
// one, hands the order to the back test and returns true; false otherwise.
bool passorderToRunBacktest(Strategon& strategy, const PassorderTarget& target, int opType, int orderType,
                            const std::string& orderCode, int prType, double modelPrice, double modelVolume);

// Outside a back test: quickTrade 0 queues the order for the bar under its key, any other value
// sends it at once (on the last bar only, unless quickTrade is 2). extraId travels with the order.
void passorderToQueueOrSend(Strategon& strategy, const PassorderTarget& target, int opType, int orderType,
                            const std::string& orderCode, int prType, double modelPrice, double modelVolume,
                            int64_t extraId, int quickTrade);

}  // namespace se
