/*
 * Queues documents in memory and lets one writer thread commit them to the database in batches, so
 * a caller waits for the disk only when it asks to. Writes land in m_queue; the writer swaps them
 * into m_inFlight, commits with the queue unlocked, and merges them back on failure. Reads flush,
 * scan the table, then lay the uncommitted records over the result. m_queueMutex guards the queue,
 * counters and flags, m_tableMutex the connection; where both are held, the table's is taken
 * first.
 */
#include "persist/PersistService.h"

#include "KeyPattern.h"
#include "PersistLog.h"
#include "RecordTable.h"
#include "utils/Log.h"
#include "utils/ThreadName.h"

#include <bson/Assertion.h>

#include <chrono>
#include <cstdio>

namespace persist {

CPersistService* CPersistService::instance() {
    static CPersistService service(readPersistSettings());
    return &service;
}

CPersistService::CPersistService(const PersistSettings& settings) : m_settings(settings) {
    m_writer = std::thread([this] { writerLoop(); });
}

CPersistService::~CPersistService() {
    // After an explicit stop() the thread is no longer joinable, and the loss it already returned
    // is not printed a second time.
    const bool stoppedHere = m_writer.joinable();
    const Unsaved unsaved = stop();
    if (stoppedHere && unsaved.records != 0)
        std::fprintf(stderr, "persist: %zu records could not be saved in %s: %s\n", unsaved.records,
                     m_settings.m_strDatabasePath.c_str(), unsaved.reason.c_str());
}

CPersistService::Unsaved CPersistService::stop() {
    // Makes concurrent callers take turns at the join; a later one finds the thread joined and
    // gets the same m_unsaved.
    std::lock_guard<std::mutex> stopLock(m_stopMutex);
    {
        // Set under the queue's mutex, or the writer could test its condition, miss the wake and
        // sleep on.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_bStopping = true;
    }
    m_writerWake.notify_all();
    if (m_writer.joinable()) m_writer.join();
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_unsaved;
}

bool CPersistService::asyncWriteData(const std::string& store, const std::string& key, const bson::BSONObj& document,
                                     bool waitForCommit) {
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // The record outlives this call, so the queue needs a document that owns its bytes. A
        // queued record with the same id is replaced, yet m_nWritten still rises: it numbers
        // writes, not records.
        m_queue.insert_or_assign({store, key}, document.getOwned());
        ++m_nWritten;
    }
    m_writerWake.notify_one();
    return waitForCommit ? flush() : true;
}

bool CPersistService::flush() {
    std::unique_lock<std::mutex> lock(m_queueMutex);
    // Fixes the goal at entry: with 5 writes made and 3 committed the target is 5, and writes
    // arriving later do not prolong the wait.
    const std::uint64_t target = m_nWritten;
    const std::uint64_t failuresBefore = m_nFailedCommits;
    if (m_nCommitted >= target) return true;
    // Cuts short the writer's pause after a failed commit.
    m_bRetryNow = true;
    m_writerWake.notify_one();
    m_progress.wait(lock, [&] {
        // A failure ends the wait only if it came after entry and covered the target: a batch
        // covering 3 that fails says nothing about write 5. The writer's end also counts, since
        // nothing would signal afterwards.
        return m_nCommitted >= target || (m_nFailedCommits > failuresBefore && m_nFailedUpTo >= target) ||
               m_bWriterEnded;
    });
    return m_nCommitted >= target;
}

bool CPersistService::readAllData(const std::string& store, const std::string& pattern,
                                  std::map<std::string, bson::BSONObj>& out) {
    out.clear();
    std::unique_ptr<KeyPattern> keys;
    try {
        keys = std::make_unique<KeyPattern>(pattern);
    } catch (const std::regex_error& error) {
        KD_LOG_ERROR(persistLogger(), "[persist] key pattern \"{0}\" is not a regular expression: {1}", pattern,
                     error.what());
        return false;
    }
    // A failed commit leaves its records queued; they are added below, so the result is the same.
    flush();
    // Held until the uncommitted records are added. Otherwise a commit could finish between the
    // scan and that step, clear m_inFlight, and its records would be in neither.
    std::lock_guard<std::mutex> tableLock(m_tableMutex);
    try {
        if (!m_pTable) m_pTable = std::make_unique<RecordTable>(m_settings.m_strDatabasePath, m_settings.m_nBusyTimeoutMs);
        m_pTable->scan(store, keys->lowerBound(), keys->upperBound(),
                       [&](const std::string& key, const void* value, std::size_t size) {
                           // The bounds can admit keys the pattern refuses, such as one with a
                           // line end after the prefix.
                           if (!keys->matches(key)) return;
                           try {
                               out.insert_or_assign(key, bson::BSONObj(value, size));
                           } catch (const bson::assertion& error) {
                               KD_LOG_WARN(persistLogger(), "[persist] {0} record \"{1}\" is not a document, skipped: {2}",
                                           store, key, error.what());
                           }
                       });
    } catch (const StoreError& error) {
        KD_LOG_ERROR(persistLogger(), "[persist] reading {0} failed: {1}", store, error.what());
        out.clear();
        return false;
    }
    addUncommitted(store, *keys, out);
    return true;
}

void CPersistService::addUncommitted(const std::string& store, const KeyPattern& pattern,
                                     std::map<std::string, bson::BSONObj>& out) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    // The in-flight batch is older than the queue: the queue's records go in last.
    for (const Batch* batch : {&m_inFlight, &m_queue}) {
        // The map sorts by store, then key, so this starts at the store's first key in range and
        // stops at the next store.
        for (auto it = batch->lower_bound({store, pattern.lowerBound()}); it != batch->end() && it->first.first == store;
             ++it) {
            const std::string& key = it->first.second;
            if (pattern.upperBound() && key >= *pattern.upperBound()) break;
            if (pattern.matches(key)) out.insert_or_assign(key, it->second);
        }
    }
}

void CPersistService::writerLoop() {
    utils::setThreadName("persist_writer");
    std::unique_lock<std::mutex> lock(m_queueMutex);
    bool lastFailed = false;
    for (;;) {
        // After a failure, queued records alone do not wake the writer, or it would spin on a
        // failing database.
        const auto ready = [&] { return m_bStopping || m_bRetryNow || (!lastFailed && !m_queue.empty()); };
        if (lastFailed)
            m_writerWake.wait_for(lock, std::chrono::milliseconds(m_settings.m_nRetryMs), ready);
        else
            m_writerWake.wait(lock, ready);
        m_bRetryNow = false;
        if (m_queue.empty()) {
            if (m_bStopping) break;
            lastFailed = false;
            continue;
        }
        // m_inFlight is empty here, so the swap empties the queue. Reading m_nWritten under the
        // same lock makes it cover exactly the writes taken so far.
        m_inFlight.swap(m_queue);
        const std::uint64_t covered = m_nWritten;
        // Read before unlocking: a stop that arrives during the commit still gets one more try if
        // that commit fails.
        const bool lastTry = m_bStopping;
        lock.unlock();
        const std::string failure = commit(m_inFlight);
        // The last try's failure is the caller's of stop() to report.
        if (!failure.empty() && !lastTry)
            KD_LOG_ERROR(persistLogger(), "[persist] commit of {0} records to {1} failed, kept for the next try: {2}",
                         m_inFlight.size(), m_settings.m_strDatabasePath, failure);
        lock.lock();
        if (failure.empty()) {
            m_nCommitted = covered;
            m_inFlight.clear();
        } else {
            ++m_nFailedCommits;
            m_nFailedUpTo = covered;
            // A record written again meanwhile is newer than the failed one and stays.
            m_queue.merge(m_inFlight);
            m_inFlight.clear();
            if (lastTry) m_unsaved = Unsaved{m_queue.size(), failure};
        }
        lastFailed = !failure.empty();
        m_progress.notify_all();
        // After a successful last try the loop goes round again, to commit writes queued
        // meanwhile, and ends on an empty queue.
        if (lastTry && lastFailed) break;
    }
    m_bWriterEnded = true;
    m_progress.notify_all();
}

std::string CPersistService::commit(const Batch& batch) {
    std::lock_guard<std::mutex> tableLock(m_tableMutex);
    try {
        // Opened on first use. If the constructor throws, the pointer stays null and the next
        // commit or read tries again.
        if (!m_pTable) m_pTable = std::make_unique<RecordTable>(m_settings.m_strDatabasePath, m_settings.m_nBusyTimeoutMs);
        m_pTable->write(batch);
        return std::string();
    } catch (const StoreError& error) {
        return error.what();
    }
}

}  // namespace persist
