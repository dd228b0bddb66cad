#pragma once
#include "quoter/TimeSeq.h"

#include <string>
#include <vector>

namespace se {

// The columns of a strategy's output over all bars.
struct RPCFormulaResult {
    std::vector<quoter::TimeSeq> timetags;       // one per bar
    std::vector<int> barFlags;                   // one per bar
    std::vector<int> columnSlots;                // per column id: its list in valueLists or textLists
    std::vector<std::vector<double>> valueLists;
    std::vector<std::vector<std::string>> textLists;
    std::vector<int> columnKinds;                // per column id: 0 value, 1 position, 2 condition, 3 text
    std::vector<int> noAxis;                     // per column id
};

}  // namespace se
