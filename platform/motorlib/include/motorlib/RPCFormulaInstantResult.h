#pragma once
#include "quoter/TimeSeq.h"

#include <string>
#include <vector>

namespace se {

// The output of one bar.
struct RPCFormulaInstantResult {
    quoter::TimeSeq time;
    std::vector<double> values;
    std::vector<std::string> texts;
};

}  // namespace se
