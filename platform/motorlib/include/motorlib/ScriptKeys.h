#pragma once
// Keys of enciphered strategy scripts, kept by the host per script.
#include <string>

namespace se {

// The key of the script with this base name (file name without folder and extension); empty when
// the host registered none. Any thread.
std::string getPassword(const std::string& scriptName);

// Registers (or replaces) the key of a script. Any thread.
void setPassword(const std::string& scriptName, const std::string& key);

}  // namespace se
