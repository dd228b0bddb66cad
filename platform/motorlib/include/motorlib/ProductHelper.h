#pragma once
// The host's product data service: what the engine asks of it about product strategies. The host
// installs its own in FormulaEnv::s_productHelper; without one the engine knows no products.
#include "motorlib/RPCGroupResult.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace se {

class ProductHelper {
public:
    virtual ~ProductHelper() = default;

    // Fills results with the group results of a product (or of an instrument's product strategy)
    // by bar time (epoch ms). Called on "python_work_thread".
    virtual void getGroupResults(const std::string& code, std::map<int64_t, std::shared_ptr<RPCGroupResult>>& results) = 0;
};

}  // namespace se
