#include "feedwell/Decrypt.h"

namespace se {

std::string decryptWithKey(const std::string& /*key*/, const std::string& content) { return content; }

}  // namespace se
