/*
 * Builds each folder path as text from the working directory, read afresh on every call, so a
 * later chdir changes the results.
 */
#include "datadirs.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace se {

std::string getCurrentDirUtf8() {
    // glibc sizes the buffer itself, so no length limit applies.
    const std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
    // getcwd gives null on failure, which must not reach the std::string constructor.
    return path ? std::string(path.get()) : std::string();
}

std::string getInstallRoot() { return getCurrentDirUtf8() + "/" + ".."; }

std::string getRootDataDir() { return getInstallRoot() + "/" + "datadir"; }

std::string getUserDataDir() { return getInstallRoot() + "/" + "userdata_mini"; }

std::string getUserDataDataDir() { return getInstallRoot() + "/" + "userdata_mini" + "/" + "datadir"; }

}  // namespace se
