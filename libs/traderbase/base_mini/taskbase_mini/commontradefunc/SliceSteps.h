#pragma once
// What the order functions that send for a task share within one call: the names their lines
// carry and where their outcome goes, the task's answer to an order, and the plain helpers of the
// slicers' volume steps.
#include "basetask/OrderCallback.h"
#include "orderrecs/CodeOrderParam.h"
#include "orderrecs/OrderInfo.h"

#include <boost/shared_ptr.hpp>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace kdservice {

class TaskImp;

// One call of an order function. Every text that ends the call before the send goes through finish.
struct SliceRun {
    SliceRun(const char* function, const boost::shared_ptr<CCodeOrderParam>& param,
             const boost::shared_ptr<TaskImp>& task, int& outcome);
    // Writes the outcome, logs the text at INFO and returns it.
    std::string finish(int code, const std::string& text) const;

    const char* const function;
    const boost::shared_ptr<CCodeOrderParam>& param;
    const boost::shared_ptr<TaskImp>& task;
    int& outcome;
    const std::string taskTag;  // empty without a task
    const std::string tag;      // the parameter's
};

// The caller's callback as the task calls it: an empty one is never called.
TaskOrderCallback guardedCallback(TaskOrderCallback callback);

// What the task answered at once to an order it was handed: its error text when the order carries
// an error id and text, else nothing. `tagged` tells whether the task registered it under a tag.
std::optional<std::string> refusalOf(const boost::shared_ptr<COrderInfo>& order, bool* tagged = nullptr);

inline bool isSet(int value) { return value != INT_MAX; }

// Instruments traded in any volume: the base library's odd-lot kind and the Beijing market.
bool tradesOddLots(const std::string& market, const std::string& code);

// The trade unit of the parameter as a divisor; a unit below 1 is taken as 1.
int64_t sliceTradeUnit(const boost::shared_ptr<CCodeOrderParam>& param);

// A slice target cut to the remaining volume: an odd-lot instrument takes it as it is, with a tail
// below one unit joining it; any other the nearest whole number of units, at least one. A
// negative target counts as 0.
int64_t cutSliceTarget(int64_t target, int64_t remaining, int64_t unit, bool oddLots);

}  // namespace kdservice
