/*
 * Creates a randomly named folder under the system's temporary directory and deletes it with its
 * contents on destruction.
 */
#include "scriptfolder.h"

#include <boost/filesystem.hpp>

#include <fstream>

ScriptFolder::ScriptFolder() {
    m_path = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("strategon-scripts-%%%%%%%%");
    boost::filesystem::create_directories(m_path);
}

ScriptFolder::~ScriptFolder() {
    boost::system::error_code ignored;
    boost::filesystem::remove_all(m_path, ignored);
}

std::string ScriptFolder::write(const std::string& fileName, const std::string& bytes) const {
    const std::string path = (m_path / fileName).string();
    // The unnamed stream closes at the end of this statement, so the bytes are written out before
    // the caller gets the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}
