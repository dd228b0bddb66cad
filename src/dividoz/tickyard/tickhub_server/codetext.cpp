/*
 * Splits instrument codes at their single dot, and converts between GBK and UTF-8 on a copy of the
 * text.
 */
#include "codetext.h"

#include "utils/Encoding.h"

namespace se {

bool splitCodeMarket(const std::string& text, std::string& market, std::string& code) {
    const std::size_t dot = text.find('.');
    // The second search starts past the first dot, so "a.b.c" is refused.
    if (dot == std::string::npos || text.find('.', dot + 1) != std::string::npos) return false;
    code = text.substr(0, dot);
    market = text.substr(dot + 1);
    return true;
}

std::string gbkToUtf8(const std::string& text) {
    std::string converted = text;
    utils::safeGbk2Utf8(converted);
    return converted;
}

std::string utf8ToGbk(const std::string& text) {
    std::string converted = text;
    utils::safeUtf82Gbk(converted);
    return converted;
}

}  // namespace se
