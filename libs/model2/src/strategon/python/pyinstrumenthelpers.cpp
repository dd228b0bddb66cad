/*
 * Answers instrument questions from three sources: the quote source for sectors, industries and
 * volume multiples, the type classifier for security types, and fixed tables for futures classes
 * and names. Each call works from its arguments alone and keeps no result between calls. getAmount
 * combines the classifier with volumeMultiple; getFutClassName reduces the code with classProduct
 * before it searches the class table.
 */
#include "python/pyinstrumenthelpers.h"

#include "corerecs/InstrumentDetail.h"
#include "function/pyfunction.h"
#include "motorlib/DataRequest.h"
#include "python/markethelpers.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"
#include "utils/StringHelper.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

namespace se {
namespace {

// Classifier type ids of the amount rules.
constexpr int kStock = 100003;
constexpr int kHundredPerLot = 126;
constexpr int kHundredPerLotToo = 100017;
constexpr int kVolumeMultiple = 2001;  // catalogue id of the instrument's volume multiple

bool isTyped(int typeId, const std::string& market, const std::string& code) {
    return utils::CSingletonT<kdservice::StockTypeCenter>::instance()->isTypedStock(typeId, market, code);
}

// A text shorter than the prefix compares unequal, so it needs no length check.
bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Bytes of UTF-8 text can be negative as char, which std::isalpha does not accept; these
// comparisons handle them and ignore the locale.
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The letters that name a futures code's product for the class table: the first character, and
// the second, while they are letters; "" for a code of another length or a continuous index.
std::string classProduct(const std::string& code) {
    // "rb2405" gives "rb", "i2405" gives "i", and a code of seven characters gives "". The minimum
    // length of 2 also keeps code[i] in range in the loop.
    if (code.size() < 2 || code.size() > 6 || code == "SRC00" || code == "SRP00" || code == "m_o00") return "";
    std::string product;
    for (size_t i = 0; i < 2 && isAsciiLetter(code[i]); ++i) product += code[i];
    return product;
}

// One row of the class table: a code belongs to it when the market test holds and its product is
// listed. Products are compared with their case, so "SR" and "sr" differ.
struct FuturesClass {
    const char* name;
    bool (*market)(const std::string&);
    std::vector<std::string> products;
};

bool isBlackOrChemicalMarket(const std::string& m) { return isCzceMarket(m) || isDceMarket(m) || isShfeMarket(m); }
bool isFarmMarket(const std::string& m) { return isCzceMarket(m) || isDceMarket(m); }

// Tested in order; the first match wins.
const std::vector<FuturesClass>& futuresClasses() {
    // Built once, on the first call, and shared by later ones.
    static const std::vector<FuturesClass> classes = {
        {"黑色组", isBlackOrChemicalMarket, {"SF", "SM", "ZC", "i", "j", "jm", "rb", "wr", "hc"}},
        {"有色组", isShfeMarket, {"cu", "al", "zn", "pb", "ni", "sn"}},
        {"化工组", isBlackOrChemicalMarket, {"FG", "MA", "TA", "bb", "fb", "l", "pp", "v", "fu", "bu", "ru"}},
        {"农产品组", isFarmMarket,
         {"JR", "LR", "OI", "PM", "RI", "RM", "RS", "WH", "SR", "CF", "CY", "a", "b", "c", "cs", "jd", "m", "p", "y"}},
        {"贵金属组", isShfeMarket, {"au", "ag"}},
        {"股指组", isCffexMarket, {"IF", "IH", "IC"}},
        {"国债组", isCffexMarket, {"T", "TF"}},
    };
    return classes;
}

// The volume multiple of a futures code, taken from the quote source's market of the code: 1 when
// it knows no market for it, 0 when it has no record of it.
int volumeMultiple(const std::string& market, const std::string& code) {
    std::string splitMarket, splitCode;
    splitCodeAtLastDot(code + "." + market, splitMarket, splitCode);
    // When the split leaves no code, the whole joined text is looked up instead.
    const std::string working = splitCode.empty() ? code + "." + market : splitCode;
    const std::shared_ptr<quoter::IQuoteSub> subscriber = DataRequest::getIQuoteSub();
    // The record is fetched under the market the quote source reports for the code, not under the
    // market argument, which only takes part in the split above.
    const std::string codeMarket = subscriber ? subscriber->getMarketByCode(working) : std::string();
    // In getAmount a multiple of 1 leaves price * volume unchanged, while the 0 returned below for
    // an absent record makes the amount 0.
    if (codeMarket.empty()) return 1;
    const std::shared_ptr<kdservice::CInstrumentDetail> instrument = DataRequest::getInstrumentDetail(codeMarket, working);
    return instrument ? instrument->getCatalogInt(kVolumeMultiple) : 0;
}

}  // namespace

int isSectorStock(const std::string& sectorName, const std::string& a, const std::string& b) {
    const std::shared_ptr<quoter::IQuoteSub> subscriber = DataRequest::getIQuoteSub();
    if (!subscriber) return 0;
    std::vector<std::string> members;
    subscriber->getSectorMembers(sectorName, members, true);
    // With a "sz" and b "000001" the key is "000001SZ". b keeps its case and the search is exact.
    const std::string key = b + utils::toUpper(a);
    return std::find(members.begin(), members.end(), key) != members.end() ? 1 : 0;
}

int isTypedStock(int typeId, const std::string& market, const std::string& code, const std::string&) {
    if (utils::toUpper(market) == "OTC") return 0;
    return isTyped(typeId, market, code) ? 1 : 0;
}

std::string getIndustryNameOfStock(const std::string& classification, const std::string& codeMarket) {
    std::string market, code;
    splitCodeAtLastDot(codeMarket, market, code);
    // Here the market comes first, the reverse of isSectorStock's key: "600000.sh" becomes
    // "SH600000".
    const std::string key = utils::toUpper(market + code);
    const std::string cls = utils::toUpper(classification);
    if (cls != "SW" && cls != "CSRC") return "";
    const std::shared_ptr<quoter::IQuoteSub> subscriber = DataRequest::getIQuoteSub();
    if (!subscriber) return "";
    std::map<std::string, std::vector<std::string>> industries;
    subscriber->getIndustries(industries);
    for (const auto& industry : industries) {
        // For CSRC this skips names without the "CS" prefix, for SW those with it, so each name
        // that does not start with "CS" counts as SW. The map is sorted, so the alphabetically
        // first matching industry is returned.
        if (startsWith(industry.first, "CS") != (cls == "CSRC")) continue;
        if (std::find(industry.second.begin(), industry.second.end(), key) != industry.second.end())
            return industry.first;
    }
    return "";
}

double getAmount(const std::string& market, const std::string& code, double price, double volume) {
    // The order of the tests decides: an instrument typed as stock never reaches the futures rule.
    // On a futures market, price 3500, volume 2 and multiple 10 give 70000. The per-lot rule
    // ignores the price, so volume 5 gives 500.
    if (isTyped(kStock, market, code)) return price * volume;
    if (isFutureMarket(market)) return price * volume * volumeMultiple(market, code);
    if (isTyped(kHundredPerLot, market, code) || isTyped(kHundredPerLotToo, market, code)) return volume * 100.0;
    return price * volume;
}

std::string getFutClassName(const std::string& market, const std::string& code) {
    const std::string product = classProduct(code);
    if (product.empty()) return "";
    for (const FuturesClass& futuresClass : futuresClasses())
        if (futuresClass.market(market) &&
            std::find(futuresClass.products.begin(), futuresClass.products.end(), product) != futuresClass.products.end())
            return futuresClass.name;
    return "";
}

std::string getContractName(const std::string& market, const std::string& code) {
    if (!isFutureMarket(market)) return "";
    // Takes the text before the first digit: "IF2406" gives "IF". A code without digits is kept
    // whole, and one that starts with a digit gives an empty product and so no name.
    const std::string product = code.substr(0, code.find_first_of("0123456789"));
    if (product.empty()) return "";
    static const std::map<std::string, std::string> names = {
        {"IF", "沪深300股指期货"}, {"IH", "上证50股指期货"}, {"IC", "中证500股指期货"},
        {"TF", "5年期国债期货"},   {"T", "10年期国债期货"},
    };
    const auto named = names.find(product);
    if (named != names.end()) return named->second;
    // Products outside the table keep their letters: "rb2405" gives "rb期货". A "连续" suffix is cut
    // first, so "rb连续" gives the same; without the suffix find returns npos and substr keeps
    // everything.
    return product.substr(0, product.find("连续")) + "期货";
}

}  // namespace se
