#pragma once
// How long a statement on one of the host's SQLite files (the counter's book, the key store)
// waits for a lock another process holds before it fails, and the reason of a failure that says so.
#include <sqlite3.h>

#include <string>

namespace host {

constexpr int kSqliteBusyTimeoutMs = 5000;

// Sets the wait on a connection just opened.
inline void setSqliteBusyTimeout(sqlite3* db) { sqlite3_busy_timeout(db, kSqliteBusyTimeoutMs); }

// SQLite's message of the connection's last failure; a lock that outlasted the wait says so.
inline std::string sqliteFailure(sqlite3* db) {
    std::string reason = sqlite3_errmsg(db);
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        reason += " (another connection held the lock for longer than " + std::to_string(kSqliteBusyTimeoutMs) +
                  " ms)";
    return reason;
}

}  // namespace host
