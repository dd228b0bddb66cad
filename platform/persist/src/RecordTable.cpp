/*
 * Stores records in one SQLite table over a single connection, with three statements prepared at
 * opening and reused until closing. A write puts its whole batch in one transaction; a scan steps
 * through a key range and hands each row to a callback. Unexpected result codes go through
 * check(), which throws StoreError with the connection's message. The statements must be finalized
 * before the connection closes, on the failure path of the constructor too.
 */
#include "RecordTable.h"

#include "PersistLog.h"
#include "utils/Log.h"

#include <sqlite3.h>

#include <filesystem>

namespace persist {
namespace {

// Resets a statement and clears its bindings when the scope ends, whatever happened in it.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : m_statement(statement) {}
    ~StatementUse() {
        // A SELECT left unreset, say because the visitor threw, would keep its read transaction
        // open.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* m_statement;
};

int bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    // SQLITE_STATIC makes no copy, so the text must outlive the binding. The explicit length keeps
    // keys with zero bytes whole.
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

void RecordTable::StatementCloser::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

RecordTable::RecordTable(const std::string& path, int busyTimeoutMs) : m_strPath(path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    // A bare file name such as "persist.db" has no parent folder, so there is nothing to create.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) throw StoreError("cannot create the folder of " + path + ": " + error.message());
    // NOMUTEX turns off SQLite's own locking of the connection, which is why callers must
    // serialise its use.
    const int rc = sqlite3_open_v2(path.c_str(), &m_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. The message belongs to
        // it, so it is copied before the close.
        const std::string reason = m_pDb ? sqlite3_errmsg(m_pDb) : sqlite3_errstr(rc);
        sqlite3_close(m_pDb);
        throw StoreError("cannot open " + path + ": " + reason);
    }
    try {
        sqlite3_extended_result_codes(m_pDb, 1);
        check(sqlite3_busy_timeout(m_pDb, busyTimeoutMs), "busy timeout");
        // Each commit reaches the disk before it counts; WAL lets readers in while it is written.
        std::string mode;
        check(sqlite3_exec(
                  m_pDb, "PRAGMA journal_mode=WAL",
                  [](void* out, int, char** values, char**) {
                      *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                      return 0;
                  },
                  &mode, nullptr),
              "journal mode");
        if (mode != "wal")
            KD_LOG_WARN(persistLogger(), "[persist] {0} keeps journal mode {1}: WAL is not available there", path, mode);
        execute("PRAGMA synchronous=FULL");
        // WITHOUT ROWID stores the rows in primary key order, so a scan of one store's key range
        // reads neighbouring rows and needs no sort.
        execute("CREATE TABLE IF NOT EXISTS records (store TEXT NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL, "
                "PRIMARY KEY (store, key)) WITHOUT ROWID");
        m_replace = prepare("INSERT OR REPLACE INTO records (store, key, value) VALUES (?1, ?2, ?3)");
        m_scanRange = prepare("SELECT key, value FROM records WHERE store = ?1 AND key >= ?2 AND key < ?3 ORDER BY key");
        m_scanFrom = prepare("SELECT key, value FROM records WHERE store = ?1 AND key >= ?2 ORDER BY key");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the same cleanup is done here.
        m_replace.reset();
        m_scanRange.reset();
        m_scanFrom.reset();
        sqlite3_close(m_pDb);
        throw;
    }
}

RecordTable::~RecordTable() {
    // Members are destroyed only after this body, and sqlite3_close refuses a connection that
    // still has statements.
    m_replace.reset();
    m_scanRange.reset();
    m_scanFrom.reset();
    sqlite3_close(m_pDb);
}

void RecordTable::write(const RecordBatch& batch) {
    // Takes the write lock at once, so another writer's lock shows up here, after the busy
    // timeout, and not halfway through the batch. It stands outside the try because a failed begin
    // leaves nothing to roll back.
    check(sqlite3_exec(m_pDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), "begin");
    try {
        sqlite3_stmt* const statement = m_replace.get();
        for (const auto& [id, document] : batch) {
            // Scoped to one record: SQLite refuses new bindings on a statement that has been
            // stepped and not reset.
            StatementUse use(statement);
            check(bindText(statement, 1, id.first), "bind store");
            check(bindText(statement, 2, id.second), "bind key");
            check(sqlite3_bind_blob(statement, 3, document.objdata(), document.objsize(), SQLITE_STATIC), "bind value");
            check(sqlite3_step(statement), "write", SQLITE_DONE);
        }
        check(sqlite3_exec(m_pDb, "COMMIT", nullptr, nullptr, nullptr), "commit");
    } catch (...) {
        // A failed COMMIT may leave the transaction open; ROLLBACK ends it (or finds none).
        sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void RecordTable::scan(const std::string& store, const std::string& lower, const std::optional<std::string>& upper,
                       const Visit& visit) {
    // An absent upper bound needs its own statement, as no key value could stand for "no limit".
    sqlite3_stmt* const statement = upper ? m_scanRange.get() : m_scanFrom.get();
    StatementUse use(statement);
    check(bindText(statement, 1, store), "bind store");
    check(bindText(statement, 2, lower), "bind lower key");
    if (upper) check(bindText(statement, 3, *upper), "bind upper key");
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) return;
        check(rc, "read", SQLITE_ROW);
        // SQLite returns null for an empty blob, hence the fallback to "". Column pointers last
        // only until the next step, so the key is copied.
        const auto* key = static_cast<const char*>(sqlite3_column_blob(statement, 0));
        const std::string keyText(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        const void* value = sqlite3_column_blob(statement, 1);
        visit(keyText, value, static_cast<size_t>(sqlite3_column_bytes(statement, 1)));
    }
}

RecordTable::Statement RecordTable::prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v3(m_pDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), "prepare");
    return Statement(statement);
}

void RecordTable::execute(const char* sql) { check(sqlite3_exec(m_pDb, sql, nullptr, nullptr, nullptr), sql); }

void RecordTable::check(int rc, const char* what, int accepted) {
    if (rc == accepted) return;
    // The message is that of the connection's latest failed call, so check() must directly follow
    // the call it judges.
    throw StoreError(std::string(what) + " on " + m_strPath + " failed: " + sqlite3_errmsg(m_pDb) + " (" +
                     sqlite3_errstr(rc) + ")");
}

}  // namespace persist
