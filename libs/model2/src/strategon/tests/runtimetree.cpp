/*
 * Lays out a uniquely named temporary root with bin/ and python/; the write and copy methods fill
 * python/, and enter() switches the whole process to bin/.
 */
#include "runtimetree.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <stdexcept>
#include <vector>

#include <unistd.h>

RuntimeTree::RuntimeTree() : m_owner(getpid()) {
    std::string pattern = (boost::filesystem::temp_directory_path() / "strategon-runtime-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("cannot create a temporary runtime tree");
    m_root = buffer.data();
    boost::filesystem::create_directories(binFolder());
    boost::filesystem::create_directories(m_root + "/python");
}

RuntimeTree::~RuntimeTree() {
    // After a fork the child's copy still holds the parent's id, so the ids differ and the tree
    // stays.
    if (getpid() != m_owner) return;
    // With an error_code, a failed removal doesn't throw out of the destructor.
    boost::system::error_code ignored;
    boost::filesystem::remove_all(m_root, ignored);
}

void RuntimeTree::writeStartupScript(const std::string& text) const {
    std::ofstream(m_root + "/python/_PyEnv.init", std::ios::binary) << text;
}

void RuntimeTree::copyPythonFolder(const std::string& folder) const {
    // Not recursive: subfolders are skipped, and a file of the same name is replaced, even a
    // start-up script written earlier.
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
        if (boost::filesystem::is_regular_file(entry.path()))
            boost::filesystem::copy_file(entry.path(), m_root + "/python/" + entry.path().filename().string(),
                                         boost::filesystem::copy_options::overwrite_existing);
}

void RuntimeTree::enter() const { boost::filesystem::current_path(binFolder()); }
