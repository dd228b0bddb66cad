#pragma once
// The data-source library's decryption of strategy scripts.
#include <string>

namespace se {

// The text to execute for a script file's content and the script's key. This edition keeps no
// enciphered scripts: every file is plain and comes back unchanged, whatever the key.
std::string decryptWithKey(const std::string& key, const std::string& content);

}  // namespace se
