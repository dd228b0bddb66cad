#pragma once
// The simulated broker counter's sample set (runtime/samples/README.md, "The broker counter"): the
// accounts with their identity and funds, their positions, and the instruments the counter trades,
// in the folder "counter" of the samples: "accounts.csv", "positions.csv", "instruments.csv".
#include "BrokerCounter.h"

#include <map>
#include <string>
#include <vector>

namespace host {

// One account of the set: the counter's account (id, funds, positions by code) and the identity
// under which the host's data centre knows it.
struct SampleCounterAccount {
    CounterAccount account;
    int brokerType = 0;
    int platformId = 0;
    std::string brokerId;
    std::map<std::string, std::string> positionMarkets;  // code -> market of each position
};

struct CounterSample {
    std::vector<SampleCounterAccount> accounts;
    std::vector<CounterInstrument> instruments;
};

// Reads the three files of the folder. False, sample unchanged, when a file cannot be read or breaks
// the format; error then names the file, the line and what is wrong.
bool readCounterSample(const std::string& folder, CounterSample& sample, std::string& error);

}  // namespace host
