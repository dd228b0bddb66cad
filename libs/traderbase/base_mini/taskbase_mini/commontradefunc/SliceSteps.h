#pragma once
// What the slicers (algorithmic, random, time-weighted) share within one call: the names their
// lines carry and where their outcome goes, and the plain helpers of their volume steps.
#include "orderrecs/CodeOrderParam.h"

#include <boost/shared_ptr.hpp>

#include <climits>
#include <cstdint>
#include <string>

namespace kdservice {

class TaskImp;

// One call of a slicer. Every text that ends the call before the send goes through finish.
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
