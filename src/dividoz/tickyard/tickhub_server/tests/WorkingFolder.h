#pragma once
// For tests: an installation tree of its own, <temp>/<root>/bin and <temp>/<root>/config, with bin
// as the working directory while it lives (the server reads its settings and builds its data
// folders from there). The earlier working directory comes back after.
#include "TempFolder.h"

#include <filesystem>
#include <string>

namespace tickhub_test {

class WorkingFolder {
public:
    // settings: the text of config/tickhub_server.ini; none is written when empty.
    explicit WorkingFolder(const std::string& settings = std::string(), const std::string& root = "install");
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    // The bin folder as made, without resolving links.
    const std::string& bin() const { return m_strBin; }

private:
    TempFolder m_temp;
    std::string m_strBin;
    std::filesystem::path m_previous;
};

}  // namespace tickhub_test
