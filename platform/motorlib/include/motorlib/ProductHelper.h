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
    // The products the host knows, keyed by product code, "_" and a kind digit ("P001_1"). The
    // values carry nothing the engine reads.
    virtual std::map<std::string, std::string> getProductList() { return {}; }
    // A product's share count at a time (epoch ms; 0 for the latest), its initial share count and
    // its asset value at a time; 0.0 for a product the host does not know.
    virtual double getProductShare(const std::string& /*code*/, int64_t /*time*/) { return 0.0; }
    virtual double getProductInitShare(const std::string& /*code*/) { return 0.0; }
    virtual double getProductAssetValue(const std::string& /*code*/, int64_t /*time*/) { return 0.0; }
};

}  // namespace se
