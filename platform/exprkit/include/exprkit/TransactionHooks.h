#pragma once
// The formula library's hook by which a script hands transactions kept outside the terminal to
// the host: four texts that tell the host what the documents are, the documents, and an error
// text the host fills when it refuses them. Empty until the host installs it.
#include "bson/BSONObj.h"

#include <boost/function.hpp>

#include <string>
#include <vector>

namespace se {

extern boost::function<int(const std::string&, const std::string&, const std::string&, const std::string&,
                           const std::vector<bson::BSONObj>&, std::string& error)>
    s_syncTransactionFromExternal;

}  // namespace se
