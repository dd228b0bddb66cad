// The persistence service over a database in a temporary folder: what reads select, how writes
// replace one another, when they are committed, and what happens when a commit fails.
#include "persist/PersistService.h"

#include "TempFolder.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <bson/bson.hpp>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using Records = std::map<std::string, bson::BSONObj>;

const std::string kStore = "ZuTradeData";

bson::BSONObj version(int v) {
    bson::BSONObjBuilder builder;
    builder.append("v", v);
    return builder.obj();
}

// Another connection to the service's database file, as another process would hold it.
class StoreFile {
public:
    explicit StoreFile(const std::string& path) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~StoreFile() { sqlite3_close(m_db); }
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    // Key to the "v" of every committed record of the store.
    std::map<std::string, int> versions(const std::string& store) {
        std::map<std::string, int> read;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT key, value FROM records WHERE store = ?1", -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, store.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const bson::BSONObj value(sqlite3_column_blob(statement, 1), sqlite3_column_bytes(statement, 1));
            read[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] = value["v"].numberInt();
        }
        sqlite3_finalize(statement);
        return read;
    }
    void insert(const std::string& store, const std::string& key, const std::string& bytes) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO records VALUES (?1, ?2, ?3)", -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, store.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(statement, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }
    // The single-row answer of a statement, as text.
    std::string answer(const char* sql) {
        std::string text;
        sqlite3_exec(
            m_db, sql,
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                return 0;
            },
            &text, nullptr);
        return text;
    }
    // Holds the database's write lock until unlock(), as a writer of another process would.
    void lock() { ASSERT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK); }
    void unlock() { ASSERT_EQ(sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK); }

private:
    sqlite3* m_db = nullptr;
};

std::map<std::string, int> versionsOf(const Records& records) {
    std::map<std::string, int> read;
    for (const auto& [key, value] : records) read[key] = value["v"].numberInt();
    return read;
}

class PersistServiceTest : public ::testing::Test {
protected:
    PersistServiceTest() { open(); }

    // A commit waits 50 ms for another connection's lock and a failed one is retried after 50 ms,
    // so that failures show quickly.
    void open() {
        persist::PersistSettings settings;
        settings.m_strDatabasePath = databasePath();
        settings.m_nBusyTimeoutMs = 50;
        settings.m_nRetryMs = 50;
        m_service = std::make_unique<persist::CPersistService>(settings);
    }
    std::string databasePath() const { return m_folder.path("data/persist.db"); }
    // Commits the record "stored" (version 1); then another connection takes the database's write
    // lock, which it holds until its unlock().
    std::unique_ptr<StoreFile> storeThenLockElsewhere() {
        service().asyncWriteData(kStore, "stored", version(1), false);
        EXPECT_TRUE(service().flush());
        auto other = std::make_unique<StoreFile>(databasePath());
        other->lock();
        return other;
    }
    persist::CPersistService& service() { return *m_service; }
    // The committed records of the store, read through another connection.
    std::map<std::string, int> committed(const std::string& store = kStore) { return StoreFile(databasePath()).versions(store); }

    TempFolder m_folder;
    std::unique_ptr<persist::CPersistService> m_service;
};

TEST_F(PersistServiceTest, PatternsSelectWholeKeysByRangeOrExpression) {
    const std::string keys[] = {
        "20240101____tasks____1",
        "20240101____tasks____12",
        "20240101____tasksX",
        "20240101____task",
        "202401010____tasks____3",
        "20240101____ordersinfo_only____K12____S____305",
        "20240101____tasks____\n9",
        "x.y",
        "xzy",
        "a\xfe",
        "a\xff",
        "a\xff\xff",
        "b",
        "\xff\xff",
    };
    int v = 0;
    for (const std::string& key : keys) service().asyncWriteData(kStore, key, version(++v), false);
    // The same key in another store is never read.
    service().asyncWriteData("OtherStore", "20240101____tasks____1", version(99), false);

    const struct {
        const char* why;
        std::string pattern;
        std::set<std::string> expected;
    } cases[] = {
        {"one day's tasks: keys sharing a prefix, not a longer day, not a line end",
         "20240101____tasks____.*",
         {"20240101____tasks____1", "20240101____tasks____12"}},
        {"a shorter prefix", "20240101____tasks.*",
         {"20240101____tasks____1", "20240101____tasks____12", "20240101____tasksX"}},
        {"a 0xFF byte at the end of the range", "a\xff.*", {"a\xff", "a\xff\xff"}},
        {"a range without an upper bound", "\xff.*", {"\xff\xff"}},
        {"an escaped dot is a literal dot", "x\\.y.*", {"x.y"}},
        {"an unescaped dot is any character", "x.y", {"x.y", "xzy"}},
        {"a whole-key match, not a search", "20240101____tasks____1", {"20240101____tasks____1"}},
        {"a class and a group", "(20240101|202401010)____tasks____\\d+",
         {"20240101____tasks____1", "20240101____tasks____12", "202401010____tasks____3"}},
        {"an alternative of ranges", "20240101____task|b.*", {"20240101____task", "b"}},
    };
    for (const auto& c : cases) {
        Records read;
        ASSERT_TRUE(service().readAllData(kStore, c.pattern, read)) << c.why;
        std::set<std::string> found;
        for (const auto& [key, value] : read) found.insert(key);
        EXPECT_EQ(found, c.expected) << c.why;
        // The same as the expression run over every key.
        std::set<std::string> byExpression;
        const std::regex expression(c.pattern, std::regex::ECMAScript);
        for (const std::string& key : keys)
            if (std::regex_match(key, expression)) byExpression.insert(key);
        EXPECT_EQ(found, byExpression) << c.why;
    }
    Records all;
    ASSERT_TRUE(service().readAllData(kStore, ".*", all));
    EXPECT_EQ(all.size(), std::size(keys) - 1);  // all but the key with a line end
    EXPECT_EQ(all.at("b")["v"].numberInt(), 13);
}

TEST_F(PersistServiceTest, ABadPatternIsAnErrorWithNothingRead) {
    service().asyncWriteData(kStore, "k", version(1), false);
    utils::ScopedLogCapture capture;
    Records read{{"left", version(0)}};
    EXPECT_FALSE(service().readAllData(kStore, "k([", read));
    EXPECT_TRUE(read.empty());
    ASSERT_EQ(capture.matching("key pattern \"k([\" is not a regular expression").size(), 1u);
    EXPECT_EQ(capture.matching("key pattern")[0].level, utils::LOG_ERROR);
}

TEST_F(PersistServiceTest, ALaterWriteOfAKeyReplacesTheEarlierInOneBatchAndAcross) {
    // Queued together: whether the writer takes them in one batch or two, one record is left.
    for (int v = 1; v <= 50; ++v) service().asyncWriteData(kStore, "same", version(v), false);
    service().asyncWriteData(kStore, "other", version(7), false);
    ASSERT_TRUE(service().flush());
    EXPECT_EQ(committed(), (std::map<std::string, int>{{"other", 7}, {"same", 50}}));
    // A later batch replaces the stored record.
    service().asyncWriteData(kStore, "same", version(51), false);
    ASSERT_TRUE(service().flush());
    EXPECT_EQ(committed(), (std::map<std::string, int>{{"other", 7}, {"same", 51}}));
}

// Writes keys k0 to k199 over and over with a rising version on its own thread, until destroyed.
class BusyWriter {
public:
    explicit BusyWriter(persist::CPersistService& service)
        : m_thread([this, &service] {
              for (int i = 1; !m_stop; ++i) {
                  service.asyncWriteData(kStore, "k" + std::to_string(i % 200), version(i), false);
                  m_written = i;
              }
          }) {}
    ~BusyWriter() {
        m_stop = true;
        m_thread.join();
    }
    // The version of the last write so far.
    int written() const { return m_written; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_written{0};
    std::thread m_thread;
};

TEST_F(PersistServiceTest, FlushReturnsOnceEverythingWrittenBeforeItIsCommitted) {
    {
        BusyWriter writer(service());
        while (writer.written() < 1000) std::this_thread::yield();
        for (int round = 0; round < 5; ++round) {
            const int before = writer.written();
            ASSERT_TRUE(service().flush());
            // Each key holds its last write up to `before` or a later one.
            const std::map<std::string, int> stored = committed();
            for (int i = before - 199; i <= before; ++i) {
                const auto it = stored.find("k" + std::to_string(i % 200));
                ASSERT_NE(it, stored.end()) << i;
                ASSERT_GE(it->second, i);
            }
        }
    }
    // A write that waits for its commit is stored when it returns.
    EXPECT_TRUE(service().asyncWriteData(kStore, "waited", version(1), true));
    EXPECT_EQ(committed().at("waited"), 1);
}

TEST_F(PersistServiceTest, AReadSeesEveryEarlierWriteAndCommitsIt) {
    service().asyncWriteData(kStore, "20240101____tasks____1", version(1), false);
    service().asyncWriteData(kStore, "20240101____tasks____1", version(2), false);
    Records read;
    ASSERT_TRUE(service().readAllData(kStore, "20240101____tasks____.*", read));
    EXPECT_EQ(versionsOf(read), (std::map<std::string, int>{{"20240101____tasks____1", 2}}));
    EXPECT_EQ(committed(), (std::map<std::string, int>{{"20240101____tasks____1", 2}}));
}

TEST_F(PersistServiceTest, AFailedCommitIsLoggedKeptAndRetried) {
    const std::unique_ptr<StoreFile> other = storeThenLockElsewhere();
    utils::ScopedLogCapture capture;
    service().asyncWriteData(kStore, "kept", version(1), false);
    service().asyncWriteData(kStore, "rewritten", version(1), false);
    EXPECT_FALSE(service().flush());
    const auto errors = capture.matching("failed, kept for the next try");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].level, utils::LOG_ERROR);
    // A write after the failure is newer than the kept record.
    service().asyncWriteData(kStore, "rewritten", version(2), false);
    // Reads still answer, with the records that wait for their commit.
    Records read;
    ASSERT_TRUE(service().readAllData(kStore, ".*", read));
    EXPECT_EQ(versionsOf(read), (std::map<std::string, int>{{"kept", 1}, {"rewritten", 2}, {"stored", 1}}));
    EXPECT_EQ(other->versions(kStore), (std::map<std::string, int>{{"stored", 1}}));
    other->unlock();
    ASSERT_TRUE(service().flush());
    EXPECT_EQ(committed(), (std::map<std::string, int>{{"kept", 1}, {"rewritten", 2}, {"stored", 1}}));
}

TEST_F(PersistServiceTest, ADatabaseThatCannotBeOpenedIsTriedAgainLater) {
    // A file where the database's folder should be.
    m_folder.write("data", "not a folder");
    utils::ScopedLogCapture capture;
    service().asyncWriteData(kStore, "k", version(1), false);
    EXPECT_FALSE(service().flush());
    EXPECT_FALSE(capture.matching("cannot create the folder").empty());
    Records read;
    EXPECT_FALSE(service().readAllData(kStore, ".*", read));
    EXPECT_TRUE(read.empty());
    std::filesystem::remove(m_folder.path("data"));
    ASSERT_TRUE(service().flush());
    EXPECT_EQ(committed(), (std::map<std::string, int>{{"k", 1}}));
}

TEST_F(PersistServiceTest, ClosingCommitsWhatIsQueuedAndReopeningReadsIt) {
    for (int i = 0; i < 100; ++i) service().asyncWriteData(kStore, "k" + std::to_string(i), version(i), false);
    m_service.reset();
    open();
    Records read;
    ASSERT_TRUE(service().readAllData(kStore, "k.*", read));
    ASSERT_EQ(read.size(), 100u);
    EXPECT_EQ(read.at("k42")["v"].numberInt(), 42);
    StoreFile file(databasePath());
    EXPECT_EQ(file.answer("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(file.answer("PRAGMA integrity_check"), "ok");
}

TEST_F(PersistServiceTest, StoppingWithACommitThatFailsTriesOnceMoreAndSaysWhatIsLost) {
    const std::unique_ptr<StoreFile> other = storeThenLockElsewhere();
    service().asyncWriteData(kStore, "a", version(1), false);
    service().asyncWriteData(kStore, "b", version(1), false);
    EXPECT_FALSE(service().flush());
    const persist::CPersistService::Unsaved unsaved = service().stop();
    EXPECT_EQ(unsaved.records, 2u);
    EXPECT_NE(unsaved.reason.find("locked"), std::string::npos) << unsaved.reason;
    // A write after the stop is only queued; a flush of it fails at once, and nothing logs: the
    // writer has ended.
    utils::ScopedLogCapture capture;
    service().asyncWriteData(kStore, "c", version(1), false);
    EXPECT_FALSE(service().flush());
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(service().stop().records, 2u);
    other->unlock();
}

TEST_F(PersistServiceTest, StoppingCommitsWhatIsQueued) {
    for (int i = 0; i < 10; ++i) service().asyncWriteData(kStore, "k" + std::to_string(i), version(i), false);
    EXPECT_EQ(service().stop().records, 0u);
    EXPECT_EQ(committed().size(), 10u);
}

TEST_F(PersistServiceTest, AStoredValueThatIsNotADocumentIsSkippedWithAWarning) {
    service().asyncWriteData(kStore, "good", version(1), false);
    ASSERT_TRUE(service().flush());
    StoreFile(databasePath()).insert(kStore, "bad", std::string("\x30\x00\x00\x00\x10v\x00", 7));
    utils::ScopedLogCapture capture;
    Records read;
    ASSERT_TRUE(service().readAllData(kStore, ".*", read));
    EXPECT_EQ(versionsOf(read), (std::map<std::string, int>{{"good", 1}}));
    const auto warnings = capture.matching("record \"bad\" is not a document");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, utils::LOG_WARN);
}

}  // namespace
