#pragma once
// The host's key store for strategy scripts: text values under text keys, kept in one SQLite file
// so that they outlive a run. install() puts save and get into the engine's key-store hooks
// (FormulaEnv::s_fSavePythonParam / s_fGetPythonParam). Keys and values reach SQLite only as
// bound parameters. Result codes: 0 done, 1 no such key, -1 the store failed (the message says
// why). Any thread, under the object's lock.
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;

namespace host {

class ScriptKeyStore : public std::enable_shared_from_this<ScriptKeyStore> {
public:
    // Opens (and creates) the file; a store that cannot be opened answers every call with -1.
    explicit ScriptKeyStore(const std::string& file);
    ~ScriptKeyStore();
    ScriptKeyStore(const ScriptKeyStore&) = delete;
    ScriptKeyStore& operator=(const ScriptKeyStore&) = delete;

    // Installs the hooks, which keep this object alive; uninstall() clears them.
    void install();
    static void uninstall();

    void save(const std::string& key, const std::string& value, int& code, std::string& message);
    void get(const std::string& key, std::string& value, int& code, std::string& message);

private:
    std::mutex m_lock;
    sqlite3* m_db = nullptr;
    std::string m_openError;
};

}  // namespace host
