#pragma once
// The persistence service: named stores of records, a text key and a BSON document each, in one
// SQLite database (the file the settings name).
//
// Writes are queued and return at once. One writer thread commits everything queued in one
// transaction; a later write of a key replaces the earlier one, whether still queued or stored.
// A commit that fails is logged at ERROR and its records stay queued (unless written again in the
// meantime) for the next try: after the settings' retry interval, or at once for a flush or a
// read. A program stops the service (stop()) before it ends: the writer tries once more and says
// what it could not write. Every operation is thread-safe.
#include "persist/PersistSettings.h"

#include <bson/BSONObj.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace persist {

class KeyPattern;
class RecordTable;

class CPersistService {
public:
    // What the writer could not write when it stopped.
    struct Unsaved {
        std::size_t records = 0;
        std::string reason;  // the last failed commit's
    };

    // The process-wide service over the database of the settings file (kPersistSettingsFile),
    // made on first use. A program stops it before it returns from main, while logging still works.
    static CPersistService* instance();

    // Opens the database on first need, so a file that cannot be opened yet is tried again at
    // every commit and read.
    explicit CPersistService(const PersistSettings& settings);
    // Stops the writer when stop() has not; what it could not write is said on standard error (no
    // log line: at exit the logging library may be gone). Closes the database.
    ~CPersistService();
    CPersistService(const CPersistService&) = delete;
    CPersistService& operator=(const CPersistService&) = delete;

    // Fills out, cleared first, with every record of the store whose whole key matches the
    // ECMAScript regular expression `pattern`; literal text followed by ".*" reads only the keys
    // that begin with the text. Commits the queue first; records still queued (a commit that
    // failed) are read as written. A stored value that is not a BSON document is skipped with a
    // WARN naming its key. False, with an ERROR line and out empty, when the pattern is not a
    // regular expression or the database cannot be read.
    bool readAllData(const std::string& store, const std::string& pattern, std::map<std::string, bson::BSONObj>& out);

    // Queues the record; the bytes of an owned document are shared, not copied. With waitForCommit false it
    // returns true at once; with true it returns once the record is committed (true) or a commit
    // of it failed (false, the record stays queued).
    bool asyncWriteData(const std::string& store, const std::string& key, const bson::BSONObj& document,
                        bool waitForCommit);

    // Returns true once everything queued before the call is committed, false once a commit of it
    // has failed since the call (those records stay queued for the next try).
    bool flush();

    // Commits what is queued (one more try after a failed commit), stops the writer thread and
    // joins it; what could not be written. The same answer to every later call. Later writes are
    // only queued (a flush of them fails at once) and reads still work.
    Unsaved stop();

private:
    using Batch = std::map<std::pair<std::string, std::string>, bson::BSONObj>;

    void writerLoop();
    // Writes the batch in one transaction, opening the database when it is not open; the reason
    // when that fails, empty when it succeeds.
    std::string commit(const Batch& batch);
    // Adds the queued and in-flight records of the store that match to out. Called holding
    // m_tableMutex, so that no commit ends between the caller's scan and this.
    void addUncommitted(const std::string& store, const KeyPattern& pattern, std::map<std::string, bson::BSONObj>& out);

    const PersistSettings m_settings;

    // The database connection, used by the writer's commits and by reads. Taken before
    // m_queueMutex when both are held.
    std::mutex m_tableMutex;
    std::unique_ptr<RecordTable> m_pTable;  // empty until opened, and again after a failed open

    std::mutex m_queueMutex;
    std::condition_variable m_writerWake;  // something to write, a flush, or the end
    std::condition_variable m_progress;    // a commit ended, well or not
    Batch m_queue;                         // written since the in-flight batch was taken
    Batch m_inFlight;                      // being committed; read outside the lock only by its commit
    std::uint64_t m_nWritten = 0;          // writes queued so far
    std::uint64_t m_nCommitted = 0;        // every write up to this count is committed
    std::uint64_t m_nFailedCommits = 0;
    std::uint64_t m_nFailedUpTo = 0;       // the write count the last failed commit covered
    bool m_bRetryNow = false;              // a flush waits: no retry delay
    bool m_bStopping = false;
    bool m_bWriterEnded = false;
    Unsaved m_unsaved;                     // set when the writer ends
    std::mutex m_stopMutex;                // serialises stop()
    std::thread m_writer;
};

}  // namespace persist
