#pragma once
// Process-wide settings and services that the host hands to the strategy engine. The host fills
// them before it creates strategies; the engine only reads them.
#include "motorlib/ProductHelper.h"
#include "motorlib/TradeCommander.h"

#include <map>
#include <memory>
#include <string>

namespace se {

struct FormulaEnv {
    // Default formula arguments (name to text value) for every strategy run that does not give
    // them itself.
    static std::map<std::string, std::string> s_defaultFormulaArgs;

    // The host's order channel; empty while the host has none.
    static std::shared_ptr<TradeCommander> s_tradeCommander;

    // The host's product data service; empty while the host has none.
    static std::shared_ptr<ProductHelper> s_productHelper;
};

}  // namespace se
