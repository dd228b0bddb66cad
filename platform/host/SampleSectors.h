#pragma once
// The sector samples (runtime/samples/README.md), in the samples' folder "sectors": the data
// source's sectors ("members.csv"), the quote subscriber's industries ("industries.csv") and the
// expired contracts with their history sectors ("historycontracts.csv").
#include <map>
#include <string>
#include <vector>

namespace host {

// One expired contract and the history sector it is sorted into.
struct SampleHistoryContract {
    std::string sector;
    std::string exchange;
    std::string instrument;
    std::string uniCode;  // empty when the contract has none
};

struct SampleSectors {
    std::map<std::string, std::vector<std::string>> members;     // sector -> codes ("600000.SH"), in file order
    std::map<std::string, std::vector<std::string>> industries;  // industry -> codes ("SH600000"), in file order
    std::vector<SampleHistoryContract> historyContracts;         // in file order
};

// Reads a file of named members: the header line exactly, then "name,code" a line. False, lists
// unchanged, when it cannot be read or breaks the format; error then names the file and the line.
bool readNamedMembers(const std::string& path, const std::string& header,
                      std::map<std::string, std::vector<std::string>>& lists, std::string& error);
// Reads the history contracts file, as readNamedMembers.
bool readHistoryContracts(const std::string& path, std::vector<SampleHistoryContract>& contracts, std::string& error);

// Reads the files of the folder "sectors" of the samples folder; a missing file holds nothing, and
// each file that cannot be used adds one error text.
void readSampleSectors(const std::string& samplesFolder, SampleSectors& sectors, std::vector<std::string>& errors);

}  // namespace host
