// Feeds outside text to every parser of the support library and checks the promises that hold
// for any input: nothing crashes, a failed conversion leaves the text as it was, a split joins
// back to its text, and an accepted date-time text formats back to its own digits.
#include "utils/Configuration.h"
#include "utils/DateTime.h"
#include "utils/Encoding.h"
#include "utils/StockTypeCenter.h"
#include "utils/StringHelper.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void fuzzEncoding(const std::string& text) {
    std::string utf8 = text;
    if (!utils::safeGbk2Utf8(utf8)) check(utf8 == text);
    std::string gbk = text;
    if (!utils::safeUtf82Gbk(gbk)) check(gbk == text);
    utils::gbk2utf8(text);
}

void fuzzTime(const std::string& text) {
    const int64_t seconds = utils::timeToSeconds(text);
    if (seconds != -1) {
        std::string expected = utils::del_but_number(text);
        if (expected.size() == 8) expected += "000000";
        check(utils::d8_secondToDateTimeString(seconds) == expected);
        check(utils::timeToMilliseconds(text) == seconds * 1000);
    }
    utils::dateToSeconds(text);
}

void fuzzSplit(const std::string& text) {
    std::vector<std::string> parts;
    utils::split(parts, text, "__");
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) joined += (i ? "__" : "") + parts[i];
    check(joined == text);
}

void fuzzConfiguration(const std::string& text) {
    utils::Configuration config("", true);
    if (!config.parse(text)) return;
    config.read("broker", "port");
    config.readInt("tradegate", "port", 0);
    config.write("broker", "port", 58610);
    check(config.readInt("broker", "port", 0) == 58610);
}

void fuzzStockTypes(const std::string& text) {
    static kdservice::StockTypeCenter center;
    if (!center.parse(text).isSuccess()) return;
    center.isTypedStock(100003, "SH", "600000");
    center.isTypedOptionStock(100051, "ZFO", text.substr(0, 16));
    center.getMarketEnumFromString("SH");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzEncoding(text);
    fuzzTime(text);
    fuzzSplit(text);
    fuzzConfiguration(text);
    fuzzStockTypes(text);
    return 0;
}
