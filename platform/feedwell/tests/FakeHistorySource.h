#pragma once
// For tests: a history source that records what it is asked to fetch, fails for the codes it is
// told to, and can hold every fetch of one code until released.
#include "feedwell/HistorySource.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace feedwell_test {

class FakeHistorySource : public kolm::HistorySource {
public:
    // "SH 600000 3001 86400000 <start> <end>" / "SH 600000 24501|24502 <start> <end>"
    bool fetchSeries(const quoter::TSMetaInfo& key, int64_t start, int64_t end, std::string& failure) override;
    bool fetchFinanceTables(const std::string& market, const std::string& code, const std::vector<int>& tableIds,
                            int64_t start, int64_t end, std::string& failure) override;

    // Fetches of this code fail with "the source has none".
    void failFor(const std::string& code);
    // Fetches of this code wait until release.
    void hold(const std::string& code);
    void release();
    // The fetches so far, in order, once there are at least count (or 20 s have passed).
    std::vector<std::string> waitFor(size_t count);
    std::vector<std::string> fetches();

private:
    bool fetch(const std::string& code, const std::string& call, std::string& failure);

    std::mutex m_lock;  // guards everything below
    std::condition_variable m_changed;
    std::vector<std::string> m_fetches;
    std::set<std::string> m_failing;
    std::string m_held;
};

// Returns once every job queued at the process's history downloader before the call has run.
void drainDownloader();

}  // namespace feedwell_test
