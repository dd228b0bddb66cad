#pragma once
// One prepared SQLite statement, finalised on every way out. Values reach SQLite only as bound
// parameters. A statement that failed to prepare binds nothing and steps to an error.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace host {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~SqliteStatement() { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* get() const { return m_statement; }

    bool bind(int index, const std::string& text) {
        return m_statement && sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                                                SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool bind(int index, int64_t value) {
        return m_statement && sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
    }
    bool bind(int index, double value) {
        return m_statement && sqlite3_bind_double(m_statement, index, value) == SQLITE_OK;
    }
    bool bindNull(int index) { return m_statement && sqlite3_bind_null(m_statement, index) == SQLITE_OK; }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_MISUSE; }
    // Clears the bindings and makes the statement ready to run again.
    void reset() {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

    std::string text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
    }
    int64_t integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

}  // namespace host
