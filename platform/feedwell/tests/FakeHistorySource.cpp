/*
 * Records each fetch as one line of text and then decides whether it waits, fails or succeeds.
 * Both public fetches only build that text and share one private step, which works under a single
 * lock with the functions that steer it. One condition variable serves both directions: it tells
 * waiting tests that a fetch has arrived and held fetches that they may go on. A separate helper
 * lets a test wait until the downloader has worked through its queue.
 */
#include "FakeHistorySource.h"

#include "feedwell/HistoryDataDownloader.h"
#include "utils/Singleton.h"

#include <chrono>

namespace feedwell_test {

bool FakeHistorySource::fetchSeries(const quoter::TSMetaInfo& key, int64_t start, int64_t end, std::string& failure) {
    return fetch(key.m_strCode, key.m_strMarket + " " + key.m_strCode + " " + std::to_string(key.m_nMetaId) + " " +
                                    std::to_string(key.m_nPeriod) + " " + std::to_string(start) + " " +
                                    std::to_string(end),
                 failure);
}

bool FakeHistorySource::fetchFinanceTables(const std::string& market, const std::string& code,
                                           const std::vector<int>& tableIds, int64_t start, int64_t end,
                                           std::string& failure) {
    std::string tables;
    // The separator goes before each id except the first: 24501 and 24502 give "24501|24502".
    for (const int id : tableIds) tables += (tables.empty() ? "" : "|") + std::to_string(id);
    return fetch(code, market + " " + code + " " + tables + " " + std::to_string(start) + " " + std::to_string(end),
                 failure);
}

void FakeHistorySource::failFor(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_failing.insert(code);
}

void FakeHistorySource::hold(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Only one code is held at a time; a second call replaces the first.
    m_held = code;
}

void FakeHistorySource::release() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_held.clear();
    m_changed.notify_all();
}

std::vector<std::string> FakeHistorySource::waitFor(size_t count) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The result of the wait is ignored, so after a timeout the caller gets a shorter list and its
    // own checks fail instead of the test hanging.
    m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_fetches.size() >= count; });
    return m_fetches;
}

std::vector<std::string> FakeHistorySource::fetches() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_fetches;
}

bool FakeHistorySource::fetch(const std::string& code, const std::string& call, std::string& failure) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The call is recorded and announced before the wait below, so a test can see that a held
    // fetch has begun. The wait gives up the lock, which lets fetches of other codes proceed.
    m_fetches.push_back(call);
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_held != code; });
    if (!m_failing.count(code)) return true;
    failure = "the source has none";
    return false;
}

void drainDownloader() {
    std::mutex lock;
    std::condition_variable ran;
    bool done = false;
    utils::CSingletonT<se::HistoryDataDownloader>::instance()->queue([&] {
        std::lock_guard<std::mutex> hold(lock);
        done = true;
        // Notifying under the lock keeps the woken caller from returning, and so destroying these
        // locals, before the notification is done.
        ran.notify_all();
    });
    std::unique_lock<std::mutex> wait(lock);
    ran.wait_for(wait, std::chrono::seconds(20), [&] { return done; });
}

}  // namespace feedwell_test
