#pragma once
// The demo broker's settings, read from its module configuration:
//   [demobroker] accounts=<id>,<id>,...   fill_delay_ms=<ms after acceptance an order fills; 100>
//   [account_<id>] password=...  funds=<available funds>  positions=<instrument>:<volume>;...
#include "BrokerCounter.h"

#include <string>
#include <vector>

namespace utils {
class Configuration;
}

namespace demobroker {

struct DemoSettings {
    std::vector<host::CounterAccount> accounts;
    int fillDelayMs = 100;
};

// False with the reason when there is no account or a value does not read.
bool readDemoSettings(const utils::Configuration& configuration, DemoSettings& settings, std::string& error);

}  // namespace demobroker
