/*
 * Runs timed series of callbacks, one thread for each series. start counts the delivery as unsent,
 * launches its thread and files it under a sequence number; run waits, sends and finally marks it
 * sent; cancel takes it out of the map, wakes the thread and joins it. Two locks divide the state:
 * m_lock guards the map and the numbering, Progress::lock the count that waitUntilSent watches.
 */
#include "PacedDeliveries.h"

#include "utils/LeftThreads.h"
#include "utils/Log.h"
#include "utils/ThreadName.h"

#include <exception>
#include <thread>
#include <utility>

namespace host {

struct PacedDeliveries::Delivery {
    std::string key;  // for log lines
    std::vector<Send> sends;
    std::chrono::milliseconds firstPause{0};
    std::chrono::milliseconds interval{0};
    std::mutex lock;  // cancelled
    std::condition_variable wake;
    bool cancelled = false;
    // Makes the count drop once for each delivery, although both run and cancel report its end.
    bool unsent = true;  // counted in Progress::unsent; under Progress::lock
    std::thread thread;
};

struct PacedDeliveries::Progress {
    std::mutex lock;
    std::condition_variable allSent;
    size_t unsent = 0;  // deliveries still making sends
};

PacedDeliveries::PacedDeliveries(std::string loggerName)
    : m_loggerName(std::move(loggerName)), m_progress(std::make_shared<Progress>()) {}

// Whichever of run and cancel comes first lowers the count; the later call finds the flag cleared
// and returns. Lowering it twice would wrap the unsigned count at 0.
void PacedDeliveries::markSent(Delivery& delivery, Progress& progress) {
    std::lock_guard<std::mutex> lock(progress.lock);
    if (!delivery.unsent) return;
    delivery.unsent = false;
    --progress.unsent;
    progress.allSent.notify_all();
}

// The sequences are copied first because cancel takes m_lock itself and erases from the map being
// walked.
PacedDeliveries::~PacedDeliveries() {
    std::vector<int64_t> sequences;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& entry : m_deliveries) sequences.push_back(entry.first);
    }
    for (const int64_t sequence : sequences) cancel(sequence);
}

int64_t PacedDeliveries::start(const std::string& key, std::vector<Send> sends, std::chrono::milliseconds firstPause,
                               std::chrono::milliseconds interval) {
    auto delivery = std::make_shared<Delivery>();
    delivery->key = key;
    delivery->sends = std::move(sends);
    delivery->firstPause = firstPause;
    delivery->interval = interval;
    {
        // Counted before the thread exists: a delivery with no sends reaches markSent at once, and
        // the count must already include it.
        std::lock_guard<std::mutex> counting(m_progress->lock);
        ++m_progress->unsent;
    }
    // Held until the delivery is in the map with its thread set, so cancel cannot find an entry
    // that has no thread to join.
    std::lock_guard<std::mutex> lock(m_lock);
    const int64_t sequence = m_nextSequence++;
    delivery->thread = std::thread(run, delivery, m_progress, m_loggerName);
    m_deliveries.emplace(sequence, delivery);
    return sequence;
}

void PacedDeliveries::run(const std::shared_ptr<Delivery>& delivery, const std::shared_ptr<Progress>& progress,
                          const std::string& loggerName) {
    utils::setThreadName("sample_quotes");
    // Sleeps for the pause but returns true as soon as the delivery is cancelled. The predicate
    // also catches a cancellation made before the wait began.
    const auto cancelledAfter = [&](std::chrono::milliseconds pause) {
        std::unique_lock<std::mutex> lock(delivery->lock);
        return delivery->wake.wait_for(lock, pause, [&] { return delivery->cancelled; });
    };
    // With a first pause of 100 ms and an interval of 50 ms, three sends start at about 100, 150
    // and 200 ms, later by the time that the sends themselves take.
    for (size_t i = 0; i < delivery->sends.size(); ++i) {
        if (cancelledAfter(i == 0 ? delivery->firstPause : delivery->interval)) break;
        try {
            delivery->sends[i]();
        } catch (const std::exception& error) {
            KD_LOG_ERROR(utils::getLogger(loggerName), "the callback of {} failed: {}", delivery->key, error.what());
        } catch (...) {
            KD_LOG_ERROR(utils::getLogger(loggerName), "the callback of {} failed", delivery->key);
        }
    }
    markSent(*delivery, *progress);
}

bool PacedDeliveries::cancel(int64_t sequence) {
    std::shared_ptr<Delivery> delivery;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_deliveries.find(sequence);
        if (found == m_deliveries.end()) return false;
        // Taking the entry out under the lock leaves one caller to join the thread; a second
        // cancel of the same sequence gets false.
        delivery = std::move(found->second);
        m_deliveries.erase(found);
    }
    // A cancelled delivery stops holding up waitUntilSent, even while its last send is still
    // running.
    markSent(*delivery, *m_progress);
    {
        std::lock_guard<std::mutex> lock(delivery->lock);
        // Set under the lock that the wait uses, so the wake-up cannot fall between the thread's
        // check and its sleep.
        delivery->cancelled = true;
    }
    delivery->wake.notify_all();
    // A thread that joined itself would deadlock or throw, so it is handed over instead.
    if (delivery->thread.get_id() == std::this_thread::get_id())
        utils::joinLater(std::move(delivery->thread));  // a send cancelling its own delivery: the thread ends after it
    else
        delivery->thread.join();
    return true;
}

size_t PacedDeliveries::count() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_deliveries.size();
}

int64_t PacedDeliveries::startedCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nextSequence - 1;
}

bool PacedDeliveries::waitUntilSent(std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(m_progress->lock);
    return m_progress->allSent.wait_for(lock, limit, [this] { return m_progress->unsent == 0; });
}

}  // namespace host
