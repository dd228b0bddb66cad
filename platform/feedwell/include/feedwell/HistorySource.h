#pragma once
// Where the data-source library's downloads fetch from: one process-wide source that the host
// installs (a test installs its own), standing for the remote data service. A fetch copies what
// it finds into the library's local store and returns when it is there. Without a source every
// download fails with a text saying so. Every function may be called from any thread at once.
#include "quoter/TSMetaInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kolm {

class HistorySource {
public:
    virtual ~HistorySource() = default;

    // Fetches the series' records of [start, end] (epoch ms) into the local store. False when the
    // source has none of it or the store cannot be written; failure then says which.
    virtual bool fetchSeries(const quoter::TSMetaInfo& key, int64_t start, int64_t end, std::string& failure) = 0;
    // Fetches the instrument's financial tables of the ids, report times in [start, end]. False,
    // as fetchSeries, when the source has none of the tables or the store cannot be written.
    virtual bool fetchFinanceTables(const std::string& market, const std::string& code,
                                    const std::vector<int>& tableIds, int64_t start, int64_t end,
                                    std::string& failure) = 0;
};

// Replaces the source (empty: none).
void installHistorySource(std::shared_ptr<HistorySource> source);
// The source, empty while none is installed.
std::shared_ptr<HistorySource> historySource();

// Fetches through the installed source after checking that market and code are plain names (they
// become file names); false with failure set for a name that is not, or when no source is installed.
bool fetchSeries(const quoter::TSMetaInfo& key, int64_t start, int64_t end, std::string& failure);
bool fetchFinanceTables(const std::string& market, const std::string& code, const std::vector<int>& tableIds,
                        int64_t start, int64_t end, std::string& failure);

}  // namespace kolm
