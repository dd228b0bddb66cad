#pragma once
#include <string>

namespace se {

// A place order of the module function order, queued on its strategy until the next bar run.
struct OrderArguments {
    int opType = 0;
    int orderType = 0;
    std::string orderCode;   // instrument text
    std::string orderParam;  // the optional parameter text; empty when not given
};

}  // namespace se
