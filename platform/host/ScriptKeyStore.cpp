/*
 * Saves and reads script values through one SQLite connection, reporting each outcome as a code
 * and a message instead of throwing for a database error. The constructor prepares the file and
 * table or leaves the connection null with the reason kept; save and get check for that null
 * first. Both run under the same mutex, and the installed hooks simply forward to them.
 */
#include "ScriptKeyStore.h"

#include "SqliteBusyTimeout.h"
#include "SqliteStatement.h"

#include "motorlib/FormulaEnv.h"

#include <filesystem>
#include <system_error>

namespace host {
namespace {

constexpr int kDone = 0;
constexpr int kNoSuchKey = 1;
constexpr int kFailed = -1;

}  // namespace

ScriptKeyStore::ScriptKeyStore(const std::string& file) {
    // A failure to create the folder is not reported here; it shows when the open below fails.
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    const bool opened = sqlite3_open(file.c_str(), &m_db) == SQLITE_OK;
    // Several hosts may share the file: a statement waits for another one's lock, and in WAL
    // journal mode a read never waits for a write and a save costs one sync of the log.
    if (opened) {
        // Set before the first statement, so that the journal switch and the table creation wait
        // for a lock too.
        setSqliteBusyTimeout(m_db);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }
    if (!opened ||
        sqlite3_exec(m_db, "CREATE TABLE IF NOT EXISTS script_keys (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The reason is read from the connection, so it must be built before the close. A failed
        // open can still leave a handle that needs closing; it is null only when memory ran out.
        m_openError = "the key store " + file + " cannot be opened: " + (m_db ? sqliteFailure(m_db) : "no memory");
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

ScriptKeyStore::~ScriptKeyStore() { sqlite3_close(m_db); }

void ScriptKeyStore::install() {
    // Needs an object already owned by a shared_ptr; otherwise shared_from_this throws.
    const std::shared_ptr<ScriptKeyStore> self = shared_from_this();
    se::FormulaEnv::s_fSavePythonParam = [self](const std::string& key, const std::string& value, int& code,
                                                std::string& message) { self->save(key, value, code, message); };
    se::FormulaEnv::s_fGetPythonParam = [self](const std::string& key, std::string& value, int& code,
                                               std::string& message) { self->get(key, value, code, message); };
}

void ScriptKeyStore::uninstall() {
    se::FormulaEnv::s_fSavePythonParam.clear();
    se::FormulaEnv::s_fGetPythonParam.clear();
}

void ScriptKeyStore::save(const std::string& key, const std::string& value, int& code, std::string& message) {
    // Held until the return, so the failure text read from the shared connection belongs to this
    // call's statement.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_db) {
        code = kFailed;
        message = m_openError;
        return;
    }
    SqliteStatement statement(m_db, "INSERT OR REPLACE INTO script_keys (key, value) VALUES (?1, ?2)");
    // The checks stop at the first failure, and a statement that did not prepare already fails at
    // the first bind. An insert yields no row, so done is the success result; an existing key gets
    // the new value.
    if (!statement.bind(1, key) || !statement.bind(2, value) || statement.step() != SQLITE_DONE) {
        code = kFailed;
        message = "the key cannot be saved: " + sqliteFailure(m_db);
        return;
    }
    code = kDone;
    message.clear();
}

void ScriptKeyStore::get(const std::string& key, std::string& value, int& code, std::string& message) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Cleared first, so no failing path leaves the caller's earlier text in place.
    value.clear();
    if (!m_db) {
        code = kFailed;
        message = m_openError;
        return;
    }
    SqliteStatement statement(m_db, "SELECT value FROM script_keys WHERE key = ?1");
    if (!statement.bind(1, key)) {
        code = kFailed;
        message = "the key cannot be read: " + sqliteFailure(m_db);
        return;
    }
    // The key is the primary key, so there is at most one row and one step decides the outcome.
    const int step = statement.step();
    if (step == SQLITE_ROW) {
        // A value saved as empty text also comes back empty, but with code 0; only the code tells
        // it from a missing key.
        value = statement.text(0);
        code = kDone;
        message.clear();
    } else if (step == SQLITE_DONE) {
        code = kNoSuchKey;
        message = "no such key";
    } else {
        code = kFailed;
        message = "the key cannot be read: " + sqliteFailure(m_db);
    }
}

}  // namespace host
