#pragma once
// The index-data sample (runtime/samples/README.md), "indexdata/values.csv" of the samples folder:
// the values and ranks of external indices that the host loads into the index-data library.
#include "gaugelib/IndexData.h"

#include <string>
#include <vector>

namespace host {

// Reads the file: the header "name,stock,period,time,value,rank", then one point a line. False,
// points unchanged, when it cannot be read or breaks the format; error then names the file and
// the line.
bool readSampleIndexData(const std::string& path, std::vector<se::IndexData::Point>& points, std::string& error);

}  // namespace host
