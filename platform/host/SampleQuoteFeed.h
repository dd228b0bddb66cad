#pragma once
// The host stand-in's quote feed for the trading libraries: it replays the one-minute sample bars
// of one instrument (runtime/samples/README.md) as quote snapshots. Each bar gives one snapshot,
// the same every time: last price the close; cumulative volume in lots (100 shares); bid levels
// from the close down and ask levels from one tick above it, one tick apart, with volumes in lots
// from the bar's volume (5/15 of it at the best level down to 1/15 at the fifth, at least 1);
// limits ±10 % of the previous daily close, on the tick; the time of day of the bar's end; the
// day's open (the open of its first bar with volume, 0 before it) and a tick sequence 1, 2, 3, ...
//
// Snapshots are published one at a time, by publishNext, on the feed's own thread: the
// snapshot becomes the latest, the clock given to moveClock is set to the bar's time, and every
// subscriber is called with it there. Thread-safe.
#include "WorkThread.h"

#include "corerecs/InstrumentDetail.h"
#include "corerecs/PriceData.h"
#include "quoter/QuoterBase.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace utils {
class TestClock;
}

namespace host {

class SampleQuoteFeed {
public:
    using QuoteCallback = boost::function<void(boost::shared_ptr<kdservice::CPriceData>)>;

    static constexpr double PRICE_TICK = 0.01;
    static constexpr int LOT = 100;

    // bars: K-line bars (quoter::KLineData) in ascending time; others are skipped.
    SampleQuoteFeed(std::string market, std::string code, const quoter::QuoterRecords& bars, double previousClose);
    ~SampleQuoteFeed();
    SampleQuoteFeed(const SampleQuoteFeed&) = delete;
    SampleQuoteFeed& operator=(const SampleQuoteFeed&) = delete;

    // The feed of the instrument's one-minute sample file in the folder, its previous close the
    // close of the last daily sample bar before the minute bars' day. Empty, with the reason in
    // error, when a file cannot be read or has no such bar.
    static std::shared_ptr<SampleQuoteFeed> load(const std::string& folder, const std::string& market,
                                                 const std::string& code, std::string& error);

    bool serves(const std::string& market, const std::string& code) const;
    // The instrument as the host's instrument centre knows it: tick, lot and limits.
    std::shared_ptr<kdservice::CInstrumentDetail> instrument() const;

    size_t size() const { return m_snapshots.size(); }
    boost::shared_ptr<kdservice::CPriceData> snapshot(size_t index) const { return m_snapshots.at(index); }
    // The snapshot published last; empty before the first.
    boost::shared_ptr<kdservice::CPriceData> latest() const;

    // Callbacks that are empty are not kept (the id is still given). unsubscribe of an unknown
    // id does nothing.
    int64_t subscribe(const QuoteCallback& callback);
    void unsubscribe(int64_t id);

    // From now on each published snapshot sets this clock to its bar's time; nullptr stops it.
    void moveClock(std::shared_ptr<utils::TestClock> clock);

    // Queues the next snapshot's publication; false when every snapshot has been queued.
    bool publishNext();
    // Goes on after the snapshot whose tick sequence is given (a restart where the market was left):
    // that snapshot becomes the latest and sets the clock, no subscriber is called, and the next
    // publishNext publishes the one after it. False, nothing changed, when no snapshot has it or one
    // at or after it was queued already.
    bool resumeAfter(int tickSeq);
    // Returns once every publication queued before has been made.
    void waitUntilIdle();

private:
    void publish(size_t index);

    const std::string m_strMarket;
    const std::string m_strCode;
    const double m_dUpStopPrice;
    const double m_dDownStopPrice;
    std::vector<boost::shared_ptr<kdservice::CPriceData>> m_snapshots;
    std::vector<int64_t> m_times;  // epoch ms of each snapshot's bar

    mutable std::mutex m_mutex;  // everything below
    size_t m_nextToQueue = 0;
    boost::shared_ptr<kdservice::CPriceData> m_latest;
    std::map<int64_t, QuoteCallback> m_subscribers;
    int64_t m_nextId = 1;
    std::shared_ptr<utils::TestClock> m_clock;

    WorkThread m_thread;  // last: its jobs use the members above
};

}  // namespace host
