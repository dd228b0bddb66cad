#pragma once
// The deliveries of the host stand-in's quote feeds: each runs on a thread of its own and makes its
// sends in order, the first after a first pause and each next one an interval after the one
// before, until all are made or the delivery is cancelled. A send that throws is logged; the
// delivery goes on.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

class PacedDeliveries {
public:
    using Send = std::function<void()>;

    // loggerName: the logger of the failed sends.
    explicit PacedDeliveries(std::string loggerName);
    // Cancels every delivery left and waits for their threads.
    ~PacedDeliveries();
    PacedDeliveries(const PacedDeliveries&) = delete;
    PacedDeliveries& operator=(const PacedDeliveries&) = delete;

    // Starts a delivery; key names it in log lines. Sequences count from 1.
    int64_t start(const std::string& key, std::vector<Send> sends, std::chrono::milliseconds firstPause,
                  std::chrono::milliseconds interval);
    // No send of the delivery runs after the call returns: it waits for a send in progress, so the
    // caller must not hold a lock that the send takes. Called from within a send of the delivery
    // itself, the delivery ends when that send returns, and its thread is joined by
    // utils::joinLeftThreads (LeftThreads.h). False for an unknown sequence.
    bool cancel(int64_t sequence);
    // The deliveries started and not yet cancelled (all sends made or not).
    size_t count() const;
    // The deliveries started so far, cancelled or not.
    int64_t startedCount() const;
    // Waits until every delivery has made all its sends; false when the limit passes first.
    bool waitUntilSent(std::chrono::milliseconds limit) const;

private:
    struct Delivery;
    struct Progress;  // shared with the threads, which may outlive this object when handed over
    static void run(const std::shared_ptr<Delivery>& delivery, const std::shared_ptr<Progress>& progress,
                    const std::string& loggerName);
    static void markSent(Delivery& delivery, Progress& progress);

    const std::string m_loggerName;
    const std::shared_ptr<Progress> m_progress;
    mutable std::mutex m_lock;  // m_deliveries, m_nextSequence
    std::map<int64_t, std::shared_ptr<Delivery>> m_deliveries;
    int64_t m_nextSequence = 1;
};

}  // namespace host
