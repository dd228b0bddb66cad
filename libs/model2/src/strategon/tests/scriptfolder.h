#pragma once
#include <boost/filesystem/path.hpp>

#include <string>

// A temporary folder of script files, removed with the object.
class ScriptFolder {
public:
    ScriptFolder();
    ~ScriptFolder();
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;

    std::string folder() const { return m_path.string(); }
    // Writes the bytes to the file and returns its path.
    std::string write(const std::string& fileName, const std::string& bytes) const;

private:
    boost::filesystem::path m_path;
};
