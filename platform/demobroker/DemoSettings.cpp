/*
 * Turns configuration text into the accounts and fill delay the demo broker starts with, stopping
 * at the first value that does not read. The account list leads to one section per account, whose
 * funds and positions go through strict parsers. Accounts are appended as they pass, so after a
 * failure settings may be partly filled and should not be used.
 */
#include "DemoSettings.h"

#include "utils/Configuration.h"
#include "utils/StringHelper.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace demobroker {
namespace {

bool readNumber(const std::string& text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "100x" fails. errno catches values out of range, and
    // isfinite rejects "inf" and "nan", which strtod accepts.
    return !text.empty() && *end == '\0' && errno == 0 && std::isfinite(value);
}

bool readVolume(const std::string& text, int64_t& value) {
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(text.c_str(), &end, 10);
    value = read;
    // "12.5" fails because reading stops at the point; negative volumes are refused too.
    return !text.empty() && *end == '\0' && errno == 0 && read >= 0;
}

// "<instrument>:<volume>;..." into the account's positions.
bool readPositions(const std::string& text, host::CounterAccount& account, std::string& error) {
    if (text.empty()) return true;
    std::vector<std::string> entries;
    utils::split(entries, text, ";");
    for (const auto& entry : entries) {
        // The last colon separates the volume, so an instrument may itself contain one: "a:b:5"
        // gives "a:b" with 5.
        const size_t colon = entry.rfind(':');
        int64_t volume = 0;
        if (colon == std::string::npos || colon == 0 || !readVolume(entry.substr(colon + 1), volume)) {
            error = "account " + account.id + ": position \"" + entry + "\" is not <instrument>:<volume>";
            return false;
        }
        // A repeated instrument replaces the earlier volume; the two are not added.
        account.positions[entry.substr(0, colon)] = volume;
    }
    return true;
}

}  // namespace

bool readDemoSettings(const utils::Configuration& configuration, DemoSettings& settings, std::string& error) {
    const std::string list = configuration.read("demobroker", "accounts");
    if (list.empty()) {
        error = "no accounts in [demobroker] accounts";
        return false;
    }
    // The value already in settings serves as the default.
    settings.fillDelayMs = configuration.readInt("demobroker", "fill_delay_ms", settings.fillDelayMs);
    if (settings.fillDelayMs < 0) {
        error = "[demobroker] fill_delay_ms is negative";
        return false;
    }
    std::vector<std::string> ids;
    utils::split(ids, list, ",");
    for (const auto& id : ids) {
        const std::string section = "account_" + id;
        host::CounterAccount account;
        account.id = id;
        account.password = configuration.read(section, "password");
        if (id.empty() || account.password.empty()) {
            error = "[" + section + "] has no password";
            return false;
        }
        // Missing funds fail as well, since readNumber refuses empty text.
        if (!readNumber(configuration.read(section, "funds"), account.funds) || account.funds < 0) {
            error = "[" + section + "] funds is not a number of 0 or more";
            return false;
        }
        if (!readPositions(configuration.read(section, "positions"), account, error)) return false;
        settings.accounts.push_back(account);
    }
    return true;
}

}  // namespace demobroker
