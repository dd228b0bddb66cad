#pragma once
// The ETF samples (runtime/samples/README.md), in the samples' folder "etfs": the funds'
// creation and redemption figures ("funds.csv") and the components of their baskets
// ("components.csv").
#include "feedwell/ETFDetail.h"

#include <string>
#include <vector>

namespace host {

// Reads the folder "etfs" of the samples folder: the funds in file order, each with its components
// in file order. Without the folder there are none; a file that cannot be used adds one error
// text and leaves the funds empty.
void readSampleEtfs(const std::string& samplesFolder, std::vector<kdservice::ETFDetail>& etfs,
                    std::vector<std::string>& errors);

}  // namespace host
