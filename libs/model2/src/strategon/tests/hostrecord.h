#pragma once
#include <string>
#include <utility>
#include <vector>

// What the host received from a strategy: messages and output blocks.
struct HostRecord {
    std::vector<std::pair<int, std::string>> messages;  // code, text
    std::vector<std::pair<int, std::string>> output;    // level, text
};
