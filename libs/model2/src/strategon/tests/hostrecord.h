#pragma once
#include <string>
#include <utility>
#include <vector>

namespace se {
class Strategon;
}

// What the host receives: the messages of the host message channel from construction to
// destruction, and the output blocks of the strategies attached.
class HostRecord {
public:
    HostRecord();
    ~HostRecord();
    HostRecord(const HostRecord&) = delete;
    HostRecord& operator=(const HostRecord&) = delete;

    // Registers the strategy's output callback, which records into output.
    void attach(se::Strategon& strategy);

    std::vector<std::pair<int, std::string>> messages;  // code, text
    std::vector<std::pair<int, std::string>> output;    // level, text
};
