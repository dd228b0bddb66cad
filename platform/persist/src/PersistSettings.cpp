/*
 * Builds the persistence settings from one section of a configuration file, keeping the defaults
 * of PersistSettings where the database path is empty or a time is negative.
 */
#include "persist/PersistSettings.h"

#include "utils/Configuration.h"

namespace persist {
namespace {

constexpr const char* kSection = "persist";

int readMilliseconds(const utils::Configuration& settings, const char* key, int defaultValue) {
    const int value = settings.readInt(kSection, key, defaultValue);
    // Zero is a valid time: with a default of 50, -1 gives 50 but 0 stays 0.
    return value >= 0 ? value : defaultValue;
}

}  // namespace

PersistSettings readPersistSettings(const std::string& path) {
    utils::Configuration settings(std::string(), false);
    settings.load(path);
    PersistSettings read;
    const std::string database = settings.read(kSection, "database");
    if (!database.empty()) read.m_strDatabasePath = database;
    read.m_nBusyTimeoutMs = readMilliseconds(settings, "busy_timeout_ms", read.m_nBusyTimeoutMs);
    read.m_nRetryMs = readMilliseconds(settings, "retry_ms", read.m_nRetryMs);
    return read;
}

}  // namespace persist
