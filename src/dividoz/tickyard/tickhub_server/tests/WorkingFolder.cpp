/*
 * Builds the bin and config folders under a temporary root, moves the whole process into bin, and
 * moves it back on destruction.
 */
#include "WorkingFolder.h"

namespace tickhub_test {

WorkingFolder::WorkingFolder(const std::string& settings, const std::string& root)
    : m_strBin(m_temp.path(root + "/bin")), m_previous(std::filesystem::current_path()) {
    std::filesystem::create_directories(m_strBin);
    std::filesystem::create_directories(m_temp.path(root + "/config"));
    if (!settings.empty()) m_temp.write(root + "/config/tickhub_server.ini", settings);
    // Comes last, so a failure in an earlier step leaves the working directory unchanged.
    std::filesystem::current_path(m_strBin);
}

WorkingFolder::~WorkingFolder() {
    std::error_code ignored;
    // Runs before m_temp is destroyed, so the process has left the tree by then; the error code
    // keeps the destructor from throwing.
    std::filesystem::current_path(m_previous, ignored);
}

}  // namespace tickhub_test
