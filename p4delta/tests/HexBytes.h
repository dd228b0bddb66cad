#pragma once
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// Blocks as hexadecimal text ("05 00 EF"), so that a failing comparison shows the bytes.
namespace p4delta {
namespace testing {

inline std::string toHex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char buffer[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += buffer;
    }
    return text;
}

inline std::vector<uint8_t> fromHex(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    unsigned byte = 0;
    while (in >> std::hex >> byte) {
        bytes.push_back(static_cast<uint8_t>(byte));
    }
    return bytes;
}

}  // namespace testing
}  // namespace p4delta
