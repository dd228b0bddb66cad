#include "serversettings.h"

#include "utils/Configuration.h"

namespace se {

bool readRpcAuthSwitch(const std::string& path) {
    utils::Configuration settings(std::string(), false);
    settings.load(path);
    // Only an explicit 0 turns the login off: a missing or unreadable value keeps it on.
    return settings.readInt("rpc", "auth", 1) != 0;
}

}  // namespace se
