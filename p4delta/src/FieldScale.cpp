/*
 * Finds the number a field's values are scaled by: a few field names have fixed scales, and every
 * other field takes the price tick of its instrument. The tick follows from the market's number
 * and, within some markets, from the instrument's type or the first characters of its code. Types
 * are looked up in a shared StockTypeCenter, which is asked again on each call, as no result is
 * kept here.
 */
#include "p4delta/FieldScale.h"

#include <initializer_list>

#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

namespace p4delta {
namespace {

// Compares exactly two characters, case included, so the prefix must have at least two. A code
// shorter than that matches nothing.
bool beginsWith(const std::string& code, const char* prefix) {
    return code.size() >= 2 && code[0] == prefix[0] && code[1] == prefix[1];
}

bool isAnyType(const kdservice::StockTypeCenter& types, std::initializer_list<int> typeIds,
               const std::string& market, const std::string& code) {
    for (const int typeId : typeIds) {
        if (types.isTypedStock(typeId, market, code)) {
            return true;
        }
    }
    return false;
}

}  // namespace

double fieldScale(const std::string& market, const std::string& code, int32_t metaId,
                  const std::string& name) {
    if (name == "G") {
        return 1000;
    }
    if (name == "Q") {
        return 1;
    }
    // Name "0" is special for this metaId alone; under another one it falls through to the price
    // tick.
    if (metaId == 2 && name == "0") {
        return 1000;
    }
    return defaultPriceTick(market, code);
}

double defaultPriceTick(const std::string& market, const std::string& code) {
    const kdservice::StockTypeCenter& types =
        *utils::CSingletonT<kdservice::StockTypeCenter>::instance();
    switch (types.getMarketEnumFromString(market)) {
        case 0:  // SH
            // The order of these tests is a rule: a code belonging to both groups gets 0.001,
            // since the first match returns.
            if (isAnyType(types, {100002, 100013, 100004}, market, code)) return 0.001;
            if (isAnyType(types, {126, 100017}, market, code)) return 0.005;
            return 0.01;
        case 1:  // SZ
            return isAnyType(types, {100004, 100016, 126, 100017, 100024, 100022}, market, code)
                       ? 0.001
                       : 0.01;
        case 2:  // IF
            return beginsWith(code, "TF") ? 0.002 : 0.2;
        case 3:  // SF
            if (beginsWith(code, "au")) return 0.05;
            if (beginsWith(code, "ru") || beginsWith(code, "al") || beginsWith(code, "pb") ||
                beginsWith(code, "zn"))
                return 5;
            if (beginsWith(code, "cu")) return 10;
            return 1;
        case 4:  // DF
        case 5:  // ZF
            return 1;
        case 7:  // SHO
            return 0.0001;
        case 41:
            return 2.5;
        case 67: {  // SZO: the second character of the code picks the tick (NUL past the end)
            const char second = code.size() > 1 ? code[1] : '\0';
            // One unsigned comparison covers both sides of the range. '0' and '1' give 0 and 1,
            // hence 0.0001; '5' gives 5, hence 0.001. A character below '0' wraps to a large
            // number, as the NUL of a short code does (0 - 48 becomes 208), and also gets 0.001.
            return static_cast<uint8_t>(second - '0') > 1 ? 0.001 : 0.0001;
        }
        case 69:
            return 0.001;
        default:
            return 0.01;
    }
}

}  // namespace p4delta
