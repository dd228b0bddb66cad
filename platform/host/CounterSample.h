#pragma once
// The simulated broker counter's sample set (runtime/samples/README.md, "The broker counter"): the
// accounts with their identity and funds, their positions, and the instruments the counter trades,
// in the folder "counter" of the samples: "accounts.csv", "positions.csv", "instruments.csv", and
// the bank accounts bound to the accounts, "banks.csv", when the folder has that file.
#include "BrokerCounter.h"
#include "PaperServiceBook.h"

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

// A bank account bound to an account of the set.
struct SampleBankAccount {
    std::string account;
    BankBinding bank;
};

struct CounterSample {
    std::vector<SampleCounterAccount> accounts;
    std::vector<CounterInstrument> instruments;
    std::vector<SampleBankAccount> banks;
};

// Reads the files of the folder. False, sample unchanged, when a file cannot be read or breaks
// the format; error then names the file, the line and what is wrong.
bool readCounterSample(const std::string& folder, CounterSample& sample, std::string& error);

}  // namespace host
