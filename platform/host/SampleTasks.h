#pragma once
// The task file of hostsim's task road (runtime/samples/tasks/README.md): the accounts' funds for
// the run and the tasks to run, one a line.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host {

// One task of the file.
struct SampleTask {
    std::string account;  // the id of the counter sample's account it trades for
    std::string kind;     // "algorithmic" or "twap"
    bool buy = true;      // else a sell
    std::string market;   // "SH"
    std::string code;     // "600000"
    int64_t volume = 0;   // the task's whole volume, above 0
    double price = 0;     // the fixed price of every slice; 0: the latest price
    double rate = 0.2;    // algorithmic: the slice as a share of the volume; twap: the largest deviation
    int orders = 5;       // twap: the planned number of slices
    double interval = 1;  // seconds between slices
};

struct SampleTaskFile {
    std::map<std::string, double> funds;  // account id -> its funds for the run, where the file sets them
    std::vector<SampleTask> tasks;
};

// Reads the file. False, file unchanged, when it cannot be read or a line breaks the format;
// error then names the file, the line and what is wrong.
bool readSampleTasks(const std::string& path, SampleTaskFile& file, std::string& error);

}  // namespace host
