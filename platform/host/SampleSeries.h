#pragma once
// The K-line series the host stand-in serves from sample files. The file format is described in
// runtime/samples/README.md: one CSV file per series, named after the series key
// (quoter::TSMetaInfo::getKey, "600000.SH_3001_86400000.csv").
#include "quoter/QuoterBase.h"
#include "quoter/TSMetaInfo.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace host {

// One series: quoter::KLineData bars in strictly ascending time. The first historyCount bars are
// its history; the bars after them are its realtime bars, which a subscription delivers one by one
// after the history.
struct SampleSeries {
    quoter::QuoterRecords bars;
    size_t historyCount = 0;
};

// Reads one sample file. False when the file cannot be read or does not follow the format; error
// then names the file, the line and what is wrong, and series is unchanged.
bool readSampleSeries(const std::string& path, SampleSeries& series, std::string& error);

// The series key of a sample file name ("600000.SH_3001_86400000.csv"); false for a name of
// another form or a record kind other than K-lines (3001).
bool sampleMetaOfFileName(const std::string& fileName, quoter::TSMetaInfo& meta);

// Every series of a folder's sample files (files ending in ".csv"; other files and folders are
// not looked at), with one error text per file that could not be used.
struct SampleFolder {
    std::map<quoter::TSMetaInfo, SampleSeries> series;
    std::vector<std::string> errors;
};
SampleFolder readSampleFolder(const std::string& folder);

}  // namespace host
