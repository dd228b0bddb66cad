// The host's key store: values survive reopening the file, keys are data (never SQL), and a
// store that cannot be opened says so.
#include "ScriptKeyStore.h"

#include "motorlib/FormulaEnv.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

// The tests expect 0 for success, 1 for a key that is not there and -1 for a failure. The starting
// 99 is none of these, so a call that leaves the code unset is noticed.
struct Answer {
    std::string value;
    int code = 99;
    std::string message;
};

Answer get(host::ScriptKeyStore& store, const std::string& key) {
    Answer answer;
    store.get(key, answer.value, answer.code, answer.message);
    return answer;
}

// Drops the message; a test that needs it calls store.save itself.
int save(host::ScriptKeyStore& store, const std::string& key, const std::string& value) {
    int code = 99;
    std::string message;
    store.save(key, value, code, message);
    return code;
}

TEST(ScriptKeyStore, ValuesOutliveTheStore) {
    TempFolder folder;
    const std::string file = folder.path("keys/store.db");
    {
        // The inner scope destroys this store before the file is opened again, so the later reads
        // cannot be answered from its memory.
        host::ScriptKeyStore store(file);
        EXPECT_EQ(get(store, "a").code, 1);
        // A plain key, one whose quote would end an SQL literal if it were pasted into a
        // statement, and one with a NUL in the middle. The length 10 is given because a string
        // built from the bare literal would stop at the NUL and be just "nul".
        for (const std::string& key : {std::string("a"), std::string("键'); DROP TABLE script_keys; --"), std::string("nul\0inside", 10)})
            EXPECT_EQ(save(store, key, "v:" + key), 0) << key;
        // Saving a key again replaces its value: the reopened store must give "second", not "v:a".
        EXPECT_EQ(save(store, "a", "second"), 0);
    }
    host::ScriptKeyStore reopened(file);
    EXPECT_EQ(get(reopened, "a").value, "second");
    const std::string injected = "键'); DROP TABLE script_keys; --";
    EXPECT_EQ(get(reopened, injected).value, "v:" + injected);
    EXPECT_EQ(get(reopened, std::string("nul\0inside", 10)).value, "v:" + std::string("nul\0inside", 10));
    // This key was never saved. Finding it would mean that the longer key had been cut at its NUL.
    EXPECT_EQ(get(reopened, "nul").code, 1);
}

TEST(ScriptKeyStore, InstalledHooksReachTheStore) {
    TempFolder folder;
    auto store = std::make_shared<host::ScriptKeyStore>(folder.path("store.db"));
    store->install();
    int code = 99;
    std::string value, message;
    se::FormulaEnv::s_fSavePythonParam("k", "v", code, message);
    se::FormulaEnv::s_fGetPythonParam("k", value, code, message);
    EXPECT_EQ(value, "v");
    EXPECT_EQ(code, 0);
    host::ScriptKeyStore::uninstall();
    EXPECT_FALSE(se::FormulaEnv::s_fGetPythonParam);
}

TEST(ScriptKeyStore, AStoreThatCannotOpenSaysSo) {
    TempFolder folder;
    folder.write("file", "x");
    // The constructor does not report the failure; each later call does, with -1 rather than the 1
    // of an absent key.
    host::ScriptKeyStore store(folder.path("file/store.db"));  // under a file, not a folder
    const Answer answer = get(store, "a");
    EXPECT_EQ(answer.code, -1);
    EXPECT_NE(answer.message.find("cannot be opened"), std::string::npos) << answer.message;
    EXPECT_EQ(save(store, "a", "b"), -1);
}

// Another process's connection that holds the file's write lock for a while.
class LockElsewhere {
public:
    LockElsewhere(const std::string& file, std::chrono::milliseconds hold) {
        sqlite3_open(file.c_str(), &m_db);
        // In SQLite's WAL mode this keeps out other writers but not readers; in the rollback
        // journal modes it would block the read in the test below as well. The lock is held before
        // the constructor returns.
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        m_release = std::thread([this, hold] {
            std::this_thread::sleep_for(hold);
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    ~LockElsewhere() {
        // The thread still uses m_db for its COMMIT, so it must end before the connection is
        // closed. The join also waits out the hold, which leaves the file unlocked for the next
        // case.
        m_release.join();
        sqlite3_close(m_db);
    }
    LockElsewhere(const LockElsewhere&) = delete;
    LockElsewhere& operator=(const LockElsewhere&) = delete;

private:
    sqlite3* m_db = nullptr;
    std::thread m_release;
};

// A save waits for another process's write lock; only a lock held past the wait fails it, and its
// message says so. A read meanwhile answers at once with what is committed.
TEST(ScriptKeyStore, ASaveWaitsForAnotherProcesssLockAndAReadDoesNot) {
    TempFolder folder;
    const std::string file = folder.path("store.db");
    host::ScriptKeyStore store(file);
    ASSERT_EQ(save(store, "k", "committed"), 0);
    // The store waits up to 5000 ms for the lock: a hold of 300 ms ends in time and the save gives
    // 0, one of 6000 ms outlasts the wait and gives -1.
    const struct {
        std::chrono::milliseconds hold;
        int code;
    } cases[] = {{std::chrono::milliseconds(300), 0}, {std::chrono::milliseconds(6000), -1}};
    for (const auto& c : cases) {
        int code = 99;
        std::string message;
        Answer read;
        {
            const LockElsewhere other(file, c.hold);
            // The read comes before the save, while the lock is still held. After the save, the
            // 300 ms lock would be gone and the read would show nothing.
            read = get(store, "k");
            // Writes the value already there, so the next case reads "committed" whether or not
            // this save succeeds.
            store.save("k", "committed", code, message);
        }
        EXPECT_EQ(read.code, 0) << c.hold.count() << " ms: " << read.message;
        EXPECT_EQ(read.value, "committed");
        EXPECT_EQ(code, c.code) << c.hold.count() << " ms: " << message;
        if (c.code != 0)
            EXPECT_EQ(message, "the key cannot be saved: database is locked (another connection held the lock for "
                               "longer than 5000 ms)");
    }
}

}  // namespace
