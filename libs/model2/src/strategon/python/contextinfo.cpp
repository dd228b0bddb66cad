#include "python/contextinfo.h"

#include "motorlib/BackTest.h"
#include "motorlib/DataRequest.h"
#include "utils/Encoding.h"
#include "utils/StringHelper.h"


namespace se {
namespace {

constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kHourMs = 3600000;
constexpr int64_t kDayMs = 86400000;

int64_t periodNameKey(int64_t ms, int kind) { return ms * 10000 + kind; }

}  // namespace

ContextInfo::ContextInfo()
    : trade_costs(std::make_shared<TradeCostSettings>()), quote_subscriber(DataRequest::getIQuoteSub()) {
    initPeriodTables();
    initDividendTypeTables();
}

ContextInfo::~ContextInfo() { back_test.reset(); }

void ContextInfo::initPeriodTables() {
    period_lengths = {{"tick", 0},           {"extTick", 0},         {"mt", -1},
                      {"1m", kMinuteMs},     {"realtime", kMinuteMs}, {"3m", 3 * kMinuteMs},
                      {"5m", 5 * kMinuteMs}, {"10m", 10 * kMinuteMs}, {"15m", 15 * kMinuteMs},
                      {"30m", 30 * kMinuteMs}, {"mm", -1},           {"1h", kHourMs},
                      {"mh", -1},            {"1d", kDayMs},         {"md", -1},
                      {"1w", 7 * kDayMs},    {"1mon", 30 * kDayMs},  {"1q", 90 * kDayMs},
                      {"1hy", 180 * kDayMs}, {"1y", 365 * kDayMs}};
    struct Row {
        int64_t ms;
        int kind;
        const char* name;
    };
    static const Row rows[] = {{0, 1010, "L2QUOTE"},           {0, 3000, "tick"},
                               {0, 1803, "extTick"},           {kMinuteMs, 3001, "1m"},
                               {3 * kMinuteMs, 3001, "3m"},    {5 * kMinuteMs, 3001, "5m"},
                               {10 * kMinuteMs, 3001, "10m"},  {15 * kMinuteMs, 3001, "15m"},
                               {30 * kMinuteMs, 3001, "30m"},  {kHourMs, 3001, "1h"},
                               {kDayMs, 3001, "1d"},           {7 * kDayMs, 3001, "1w"},
                               {30 * kDayMs, 3001, "1mon"},    {90 * kDayMs, 3001, "1q"},
                               {180 * kDayMs, 3001, "1hy"},    {365 * kDayMs, 3001, "1y"}};
    for (const Row& row : rows) period_names[periodNameKey(row.ms, row.kind)] = row.name;
}

void ContextInfo::initDividendTypeTables() {
    dividend_codes = {{"none", 0}, {"front", 1}, {"back", 2}, {"front_ratio", 3}, {"back_ratio", 4}};
    for (const auto& entry : dividend_codes) dividend_names[entry.second] = entry.first;
}

int64_t ContextInfo::periodToMilliseconds(const std::string& name) const {
    const auto found = period_lengths.find(name);
    if (found != period_lengths.end()) {
        if (found->second != -1) return found->second;
        const auto subscriber = quote_subscriber.get();
        if (!subscriber) return -1;
        const int64_t count = subscriber->getCustomPeriodCount(name);
        if (name == "mm") return count * kMinuteMs;
        if (name == "mh") return count * kHourMs;
        if (name == "md") return count * kDayMs;
        return 0;  // "mt"
    }
    const std::string upper = utils::toUpper(name);
    for (const char* level2 : {"L2QUOTE", "L2QUOTEAUX", "L2ORDER", "L2TRANSACTION", "L2TRANSACTIONCOUNT", "L2ORDERQUEUE"})
        if (upper == level2) return 0;
    return upper == "L2THOUSAND" ? kDayMs : -1;
}

std::string ContextInfo::millisecondsToPeriod(int64_t ms, int kind) const {
    const auto found = period_names.find(periodNameKey(ms, kind == -1 ? meta_id : kind));
    if (found != period_names.end()) return found->second;
    if (ms % kDayMs == 0) return "md";
    if (ms % kHourMs == 0) return "mh";
    if (ms % kMinuteMs == 0) return "mm";
    return "1d";
}

int ContextInfo::dividendTypeCode(const std::string& name) const {
    const auto found = dividend_codes.find(name);
    return found == dividend_codes.end() ? 0 : found->second;
}

std::string ContextInfo::dividendTypeName(int code) const {
    const auto found = dividend_names.find(code);
    return found == dividend_names.end() ? "none" : found->second;
}

void ContextInfo::setOutputCallback(OutputCallback callback) {
    output_callback.swap(callback);  // the previous one goes with the argument
}

std::string utf8ToGbkCopy(const std::string& text) {
    std::string copy = text;
    utils::safeUtf82Gbk(copy);
    return copy;
}

}  // namespace se
