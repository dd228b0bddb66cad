#pragma once
// The persistence service's settings, in the INI file "../config/persist.ini" beside the programs'
// bin folder, section [persist]:
//   database         the SQLite file of every store (created with its folder when absent)
//   busy_timeout_ms  how long a commit waits for another connection's lock before it fails
//   retry_ms         how long the writer waits before it tries a failed commit again
// An absent file or key keeps the default; so does a number that is not a whole number >= 0.
#include <string>

namespace persist {

constexpr const char* kPersistSettingsFile = "../config/persist.ini";

struct PersistSettings {
    std::string m_strDatabasePath = "../users/persist.db";
    int m_nBusyTimeoutMs = 2000;
    int m_nRetryMs = 1000;
};

PersistSettings readPersistSettings(const std::string& path = kPersistSettingsFile);

}  // namespace persist
