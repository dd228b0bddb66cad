#pragma once
#include "utils/StringHelper.h"

#include <string>

namespace se {

// The record kind (meta id) of a data-kind or period name: "TICK" 3000 and "EXTTICK" 1803 in any
// case, the kinds "4002", "3006", "2013" and "2014" as written, the level-2 names in any case,
// and 3001 (K-line) for every other name, period names such as "1d" included.
inline int getMetaIdByName(const std::string& name) {
    const std::string upper = utils::toUpper(name);
    if (upper == "TICK") return 3000;
    if (upper == "EXTTICK") return 1803;
    for (const char* kind : {"4002", "3006", "2013", "2014"})
        if (name == kind) return std::stoi(name);
    struct Level2Kind {
        const char* name;
        int metaId;
    };
    static const Level2Kind level2Kinds[] = {{"L2QUOTE", 1010},       {"L2QUOTEAUX", 1011},
                                             {"L2ORDER", 1802},       {"L2TRANSACTION", 1801},
                                             {"L2TRANSACTIONCOUNT", 1806}, {"L2ORDERQUEUE", 1804},
                                             {"L2THOUSAND", 1803}};
    for (const Level2Kind& kind : level2Kinds)
        if (upper == kind.name) return kind.metaId;
    return 3001;
}

}  // namespace se
