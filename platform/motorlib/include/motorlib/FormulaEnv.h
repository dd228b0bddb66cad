#pragma once
// Process-wide settings that the host hands to the strategy engine.
#include <map>
#include <string>

namespace se {

struct FormulaEnv {
    // Default formula arguments (name to text value) for every strategy run that does not give
    // them itself. The host fills the table before it creates strategies; the engine only reads it.
    static std::map<std::string, std::string> s_defaultFormulaArgs;
};

}  // namespace se
