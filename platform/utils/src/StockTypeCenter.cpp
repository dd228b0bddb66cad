#include "utils/StockTypeCenter.h"

#include "utils/FileHelper.h"
#include "utils/Log.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace kdservice {
namespace {

const char kTablePath[] = "../config/stocktypes.txt";

// The codes of one market that are of a type.
struct CodeRule {
    std::string market;
    std::vector<std::string> patterns;
};

using TypeRules = std::unordered_map<int, std::vector<CodeRule>>;

struct MarketRow {
    int number;
    bool overseas;
};

// Whole-code match of a pattern with '#' (a digit), '?' (any character) and '*' (any run).
bool matchesPattern(const std::string& pattern, const std::string& code) {
    size_t p = 0, c = 0;
    size_t star = std::string::npos, resume = 0;
    while (c < code.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = c;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || pattern[p] == code[c] ||
                    (pattern[p] == '#' && code[c] >= '0' && code[c] <= '9'))) {
            ++p;
            ++c;
        } else if (star != std::string::npos) {
            p = star + 1;
            c = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool matchesRules(const TypeRules& rules, int typeId, const std::string& market, const std::string& code) {
    const auto found = rules.find(typeId);
    if (found == rules.end()) return false;
    for (const CodeRule& rule : found->second) {
        if (rule.market != market) continue;
        for (const std::string& pattern : rule.patterns)
            if (matchesPattern(pattern, code)) return true;
    }
    return false;
}

bool readInt(const std::string& text, int& value) {
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0' || number < INT_MIN || number > INT_MAX) return false;
    value = static_cast<int>(number);
    return true;
}

}  // namespace

struct StockTypeCenter::Table {
    std::unordered_map<std::string, MarketRow> markets;
    TypeRules stocks;
    TypeRules options;
};

StockTypeCenter::StockTypeCenter() : m_table(std::make_unique<Table>()) {
    // The path is relative to the working directory: a program started from another folder than
    // runtime/bin finds no table, and every instrument then goes without a type or market number.
    const utils::KDError error = load(kTablePath);
    if (error.errorID() == STOCKTYPE_UNREADABLE)
        KD_LOG_WARN(g_KDStdLogger, "[StockTypeCenter] no stock types: {0}", error.errorMsg());
    else if (!error.isSuccess())
        KD_LOG_ERROR(g_KDStdLogger, "[StockTypeCenter] no stock types: {0}", error.errorMsg());
}

StockTypeCenter::~StockTypeCenter() = default;

bool StockTypeCenter::isTypedStock(int typeId, const std::string& market, const std::string& code) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return matchesRules(m_table->stocks, typeId, market, code);
}

bool StockTypeCenter::isTypedOptionStock(int typeId, const std::string& market, const std::string& code) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return matchesRules(m_table->options, typeId, market, code);
}

int StockTypeCenter::getMarketEnumFromString(const std::string& market) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    const auto found = m_table->markets.find(market);
    return found == m_table->markets.end() ? -1 : found->second.number;
}

bool StockTypeCenter::isWPMarket(const std::string& market) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    const auto found = m_table->markets.find(market);
    return found != m_table->markets.end() && found->second.overseas;
}

utils::KDError StockTypeCenter::load(const std::string& path) {
    std::string text;
    if (!utils::FileHelper::open(path, text))
        return utils::KDError(STOCKTYPE_UNREADABLE,
                              "cannot read stock-type table " + utils::FileHelper::resolvedPath(path));
    utils::KDError error = parse(text);
    if (!error.isSuccess()) error.setErrorMsg(path + ": " + error.errorMsg());
    return error;
}

utils::KDError StockTypeCenter::parse(const std::string& text) {
    auto table = std::make_unique<Table>();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        if (words.empty() || words[0][0] == '#') continue;

        const auto bad = [&](const std::string& why) {
            return utils::KDError(STOCKTYPE_BAD_ROW, "line " + std::to_string(number) + ": " + why);
        };
        int value = 0;
        if (words[0] == "market") {
            if (words.size() < 3 || words.size() > 4 || !readInt(words[2], value) ||
                (words.size() == 4 && words[3] != "overseas"))
                return bad("expected: market <market> <number> [overseas]");
            if (!table->markets.emplace(words[1], MarketRow{value, words.size() == 4}).second)
                return bad("market " + words[1] + " appears twice");
        } else if (words[0] == "stock" || words[0] == "option") {
            if (words.size() < 4 || !readInt(words[1], value))
                return bad("expected: " + words[0] + " <type id> <market> <pattern>...");
            TypeRules& rules = words[0] == "stock" ? table->stocks : table->options;
            rules[value].push_back(CodeRule{words[2], std::vector<std::string>(words.begin() + 3, words.end())});
        } else {
            return bad("unknown row kind " + words[0]);
        }
    }
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_table.swap(table);
    return utils::KDError();
}

}  // namespace kdservice
