#pragma once
#include <string>

namespace se {

// One node of the formula library's index tree, as the flat list of kolm::queryIndexTree gives it:
// the formula's name and the identifier its runs are requested by.
struct RPCIndexTree {
    std::string name;
    std::string id;
};

}  // namespace se
