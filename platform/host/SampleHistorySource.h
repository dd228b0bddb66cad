#pragma once
// The host stand-in's source of the data-source library's downloads (feedwell/HistorySource.h):
// the samples' folder "remote" stands for the remote data service, and a fetch copies the rows
// of the asked range from a file there into the same file name of the local store
// (runtime/samples/README.md, "The remote source"). Each store file is replaced whole and
// atomically. Market and code reach it as plain names (the library checks them).
#include "feedwell/HistorySource.h"

#include <string>

namespace host {

class SampleHistorySource final : public kolm::HistorySource {
public:
    // The store's folder and its folder "finance" are made when missing.
    SampleHistorySource(std::string sourceFolder, std::string storeFolder);

    // <source>/<series key>.csv, read as a sample series first, to <store>/<series key>.csv.
    bool fetchSeries(const quoter::TSMetaInfo& key, int64_t start, int64_t end, std::string& failure) override;
    // <source>/finance/<code>.<market>_<table id>.csv of each table the source has, to the same
    // name under <store>/finance; false when it has none of them.
    bool fetchFinanceTables(const std::string& market, const std::string& code, const std::vector<int>& tableIds,
                            int64_t start, int64_t end, std::string& failure) override;

private:
    const std::string m_strSource;
    const std::string m_strStore;
};

}  // namespace host
