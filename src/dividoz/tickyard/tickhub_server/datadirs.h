#pragma once
// The folders of the installation, built on the working directory (the programs' bin folder) by
// plain concatenation with "/": ".." is kept in the text, nothing is normalised.
#include <string>

namespace se {

// The working directory as the system gives it (UTF-8 on Linux; any length); "" when it cannot
// be read (removed, or not reachable).
std::string getCurrentDirUtf8();
// <working directory>/..
std::string getInstallRoot();
// <install root>/datadir: the data root of the "hov" edition.
std::string getRootDataDir();
// <install root>/userdata_mini
std::string getUserDataDir();
// <install root>/userdata_mini/datadir: the data root of every other edition.
std::string getUserDataDataDir();

}  // namespace se
