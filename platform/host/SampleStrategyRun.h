#pragma once
// One strategy run on the sample quotes, driven as the host terminal drives a run: the host's
// output, trading-record and result callbacks, the quote subscriber, the start over the whole
// series, the wait for its last bar and the stop.
#include "SampleQuoteSub.h"

#include "motorlib/IFormula.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace host {

class SampleStrategyRun {
public:
    // strategy: a run made by the engine's createStrategon for a series of quotes. echo, when not
    // null, receives the strategy's output, its trading records and a line per result (bar times
    // as epoch ms with the UTC+8 date and time) as they arrive; it must outlive the strategy (the
    // callbacks keep it).
    SampleStrategyRun(std::shared_ptr<se::IFormula> strategy, std::shared_ptr<SampleQuoteSub> quotes,
                      std::ostream* echo);
    SampleStrategyRun(const SampleStrategyRun&) = delete;
    SampleStrategyRun& operator=(const SampleStrategyRun&) = delete;

    // Installs the callbacks and the quote subscriber and starts the run over the whole series.
    // False, with nothing started, when the quotes hold no bar of the strategy's main series.
    bool start(std::string& error);
    // Waits until the results of the run reach the last bar of its main series, realtime bars
    // included (the full result or an instant result of that bar, both sent once the bar has
    // run). False when the run fails or the limit passes first. A failed run is one whose progress
    // the engine gives as -1, as it does once the script failed to load, to initialise or to run a
    // bar; the error then carries the first error output the engine sent.
    bool waitForLastBar(std::chrono::milliseconds limit, std::string& error);
    // The same for the bar of the given time of the main series: a result that reaches that bar or
    // a later one.
    bool waitForBar(int64_t barTime, std::chrono::milliseconds limit, std::string& error);
    // Unsubscribes the strategy, lets go of it and waits until the engine has let go of it too,
    // which it does once the stop clean-up has run and the data subscriptions are cancelled.
    // False when the limit passes first.
    bool stop(std::chrono::milliseconds limit, std::string& error);

    // Waits until the strategy's output holds every fragment; false when the limit passes first.
    bool waitForOutput(const std::vector<std::string>& fragments, std::chrono::milliseconds limit);
    // Everything the strategy wrote to its output so far, in arrival order.
    std::string output() const;

private:
    struct Shared;  // what the callbacks share with the run; it outlives the strategy

    std::shared_ptr<se::IFormula> m_strategy;
    std::weak_ptr<se::IFormula> m_released;
    std::shared_ptr<SampleQuoteSub> m_quotes;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace host
