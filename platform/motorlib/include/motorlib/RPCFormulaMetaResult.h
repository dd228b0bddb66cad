#pragma once
#include <vector>
#include <string>

namespace se {

// The description of a strategy's output series: one entry per series (all series of the grouped
// style share one), parallel lists.
struct RPCFormulaMetaResult {
    int seriesCount = 0;
    std::vector<std::string> names;
    std::vector<std::vector<int>> columns;  // column ids of each entry
    std::vector<int> styles;                // draw style
    std::vector<int> colours;               // colour code
    std::vector<int> colourGiven;           // 1 when the script named the colour
    std::vector<int> flag1;
    std::vector<int> flag2;
    std::vector<int> flag3;
};

}  // namespace se
