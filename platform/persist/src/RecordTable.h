#pragma once
// The records of every store in one SQLite database: one table keyed by (store, key) whose value
// is a document's bytes, in WAL journal mode, so that a commit is all or nothing and a crash of
// the process never leaves a part of one behind.
#include <bson/BSONObj.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace persist {

// A store name and a key.
using RecordId = std::pair<std::string, std::string>;
// Records to write, one per id: a later write of an id replaces the earlier one.
using RecordBatch = std::map<RecordId, bson::BSONObj>;

// What failed, with SQLite's own reason.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One connection; not thread-safe (the service serialises its use).
class RecordTable {
public:
    // Opens the database file, creating it and its folder when absent, and the table. Throws
    // StoreError.
    RecordTable(const std::string& path, int busyTimeoutMs);
    ~RecordTable();
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;

    // Writes every record of the batch in one transaction, replacing stored records of the same
    // id. Throws StoreError, with nothing written.
    void write(const RecordBatch& batch);

    using Visit = std::function<void(const std::string& key, const void* value, std::size_t size)>;
    // Calls visit for every record of the store whose key is at least `lower` and below `upper`
    // (when given), in byte order of the keys. Throws StoreError.
    void scan(const std::string& store, const std::string& lower, const std::optional<std::string>& upper,
              const Visit& visit);

private:
    struct StatementCloser {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

    Statement prepare(const char* sql);
    void execute(const char* sql);
    // Throws StoreError naming the step and SQLite's message unless rc is the accepted code
    // (SQLITE_OK by default).
    void check(int rc, const char* what, int accepted = 0);

    std::string m_strPath;
    sqlite3* m_pDb = nullptr;
    Statement m_replace;
    Statement m_scanRange;
    Statement m_scanFrom;
};

}  // namespace persist
