/*
 * Holds the lookup tables and chart output behind a strategy's context. The constructor fills the
 * tables, and the lookups answer unknown names with a fallback value instead of throwing. Both
 * paint forms first resolve the bar through paintedBar, then store values keyed by the bar's time
 * tag, so bar_timetags must be filled before anything can be drawn. A series keeps its first
 * colour until clearOutputSeries empties the output and refills the colour list.
 */
#include "python/contextinfo.h"

#include "motorlib/BackTest.h"
#include "motorlib/CacheDataType.h"
#include "motorlib/DataRequest.h"
#include "utils/Encoding.h"
#include "utils/StringHelper.h"

#include <limits>

namespace se {
namespace {

constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kHourMs = 3600000;
constexpr int64_t kDayMs = 86400000;

// Packs length and kind into one map key: 60000 ms with kind 3001 gives 600003001. Keys stay
// distinct while kind is within 0 to 9999.
int64_t periodNameKey(int64_t ms, int kind) { return ms * 10000 + kind; }

constexpr int kTextSeriesStyle = 44;
constexpr int kRefusedNameMessage = 23;
const char* const kFallbackColor = "white";

}  // namespace

ContextInfo::ContextInfo()
    : trade_costs(std::make_shared<TradeCostSettings>()), quote_subscriber(DataRequest::getIQuoteSub()) {
    initPeriodTables();
    initDividendTypeTables();
    initColorTables();
    initPerformanceIndexTable();
    initKLineFieldTypes();
    initBenchmarks();
}

// Releases back_test while the other members still exist; otherwise its turn would depend on
// declaration order.
ContextInfo::~ContextInfo() { back_test.reset(); }

void ContextInfo::initPeriodTables() {
    // -1 marks the names whose length depends on a count that periodToMilliseconds asks the
    // subscriber for. Months, quarters and years are fixed at 30, 90 and 365 days.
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
    // Three rows have length 0, so only the kind tells them apart.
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

void ContextInfo::initColorTables() {
    // Blue sits in the high byte and red in the low one: red is 255, blue 0xFF0000. The row order
    // is also the order in which automatic colours are handed out.
    static const std::pair<const char*, int> table[] = {
        {"white", 0xFFFFFF},   {"blue", 0xFF0000},      {"brown", 16512},        {"cyan", 0xFFFF54},
        {"gray", 8421504},     {"green", 65280},        {"magenta", 0xFF00FF},   {"red", 255},
        {"yellow", 0xFFFF},    {"croci", 14972979},     {"lavender", 14381275},  {"forestgreen", 2330147},
        {"pink", 16719022}};
    colors.clear();
    free_colors.clear();
    for (const auto& entry : table) {
        colors[entry.first] = entry.second;
        free_colors.push_back(entry.first);
    }
}

void ContextInfo::initPerformanceIndexTable() {
    const char* const names[] = {"基准年化收益", "年化收益",   "贝塔系数", "阿尔法系数", "波动率",    "夏普比率",
                                 "下方差",       "索提诺比率", "跟踪误差", "信息比率",   "最大回撤率"};
    int order = 0;
    // The number is the position in the list, from 0 to 10, so inserting a name shifts those after
    // it.
    for (const char* name : names) performance_indexes[name] = order++;
}

void ContextInfo::initKLineFieldTypes() {
    kline_fields = {{"open", CACHEDATA_OPEN},     {"high", CACHEDATA_HIGH},     {"low", CACHEDATA_LOW},
                    {"close", CACHEDATA_CLOSE},   {"volume", CACHEDATA_VOLUME}, {"amount", CACHEDATA_AMOUNT},
                    {"settle", CACHEDATA_SETTLE}, {"quoter", CACHEDATA_QUOTER}, {"openInterest", CACHEDATA_OPEN_INTEREST}};
}

void ContextInfo::initBenchmarks() {
    benchmark_indexes = {{"沪深300", "000300.SH"}, {"中证500", "000905.SH"}, {"上证50", "000016.SH"}};
}

// Gives 0 for tick-like and most level-2 names, and -1 for an unknown name or a missing
// subscriber. With a count of 7, "mm" gives 420000.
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
    // Only the level-2 names ignore case: "l2quote" gives 0, but "1D" gives -1.
    const std::string upper = utils::toUpper(name);
    for (const char* level2 : {"L2QUOTE", "L2QUOTEAUX", "L2ORDER", "L2TRANSACTION", "L2TRANSACTIONCOUNT", "L2ORDERQUEUE"})
        if (upper == level2) return 0;
    return upper == "L2THOUSAND" ? kDayMs : -1;
}

std::string ContextInfo::millisecondsToPeriod(int64_t ms, int kind) const {
    const auto found = period_names.find(periodNameKey(ms, kind == -1 ? meta_id : kind));
    if (found != period_names.end()) return found->second;
    // The largest unit goes first, since a whole number of days also divides by hours and minutes.
    // Two hours, 7200000, fail the day test and give "mh"; 90000 fits none and gives "1d".
    if (ms % kDayMs == 0) return "md";
    if (ms % kHourMs == 0) return "mh";
    if (ms % kMinuteMs == 0) return "mm";
    return "1d";
}

int ContextInfo::dividendTypeCode(const std::string& name) const {
    // An unknown name gets 0, the same code as "none", so callers cannot tell the two apart.
    const auto found = dividend_codes.find(name);
    return found == dividend_codes.end() ? 0 : found->second;
}

std::string ContextInfo::dividendTypeName(int code) const {
    const auto found = dividend_names.find(code);
    return found == dividend_names.end() ? "none" : found->second;
}

int ContextInfo::klineFieldType(const std::string& name) const {
    const auto found = kline_fields.find(name);
    return found == kline_fields.end() ? -1 : found->second;
}

void ContextInfo::setOutputCallback(OutputCallback callback) {
    output_callback.swap(callback);  // the previous one goes with the argument
}

// The first call for a series decides. Without a colour text it takes the next free colour, white
// and then blue; once the 13 are used up, or for an unknown name, it gets white. A colour named by
// the script stays in the free list.
void ContextInfo::assignSeriesColor(const std::string& series, const std::string& colorText) {
    if (series_colors.count(series)) return;
    series_color_given[series] = !colorText.empty();
    std::string name = colorText;
    if (name.empty() && !free_colors.empty()) {
        name = free_colors.front();
        free_colors.erase(free_colors.begin());
    }
    const auto found = colors.find(name);
    series_colors[series] = found != colors.end() ? found->second : colors.at(kFallbackColor);
}

int ContextInfo::paintedBar(const std::string& name, int index) const {
    // Only -1 means the current bar; other negative indexes are refused below.
    const int bar = index == -1 ? current_bar.get() : index;
    if (bar < 0 || static_cast<size_t>(bar) >= bar_timetags.size()) return -1;
    // The host joins the names of grouped series with ",".
    if (name.find(',') != std::string::npos) {
        // Sent on bar 0 alone, so a script painting on each bar does not repeat the message.
        if (current_bar.get() == 0) DataRequest::sendMessage(kRefusedNameMessage, name + ": 系统约定输出变量名不能包含','!");
        return -1;
    }
    return bar;
}

void ContextInfo::paint(const std::string& name, double value, int index, int drawStyle, const std::string& color,
                        int noAxis) {
    const int bar = paintedBar(name, index);
    if (bar < 0) return;
    assignSeriesColor(name, color);
    auto series = series_values.find(name);
    // Style and axis flag are taken from the first paint only. The known bars start as NaN, so
    // bars never painted hold no number.
    if (series == series_values.end()) {
        series_styles[name] = drawStyle;
        series_noaxis[name] = noAxis;
        series = series_values.emplace(name, std::map<int64_t, double>()).first;
        for (const int64_t time : bar_timetags) series->second[time] = std::numeric_limits<double>::quiet_NaN();
    }
    series->second[bar_timetags[static_cast<size_t>(bar)]] = value;
}

void ContextInfo::paint(const std::string& name, const std::string& content, int index, int, const std::string& color,
                        int) {
    const int bar = paintedBar(name, index);
    if (bar < 0) return;
    if (!series_texts.count(name)) {
        assignSeriesColor(name, color);
        series_styles[name] = kTextSeriesStyle;
    }
    const int64_t time = bar_timetags[static_cast<size_t>(bar)];
    series_texts[name][time] = content;
    // The 0.0 gives the text's bar an entry among the values too; here the other bars are not
    // filled with NaN.
    series_values[name][time] = 0.0;
}

// The maps must be emptied together: a name left in series_colors would keep its old colour, and
// one left in series_values would skip the first-paint setup.
void ContextInfo::clearOutputSeries() {
    series_values.clear();
    series_extra_values.clear();
    series_styles.clear();
    series_noaxis.clear();
    series_conditions.clear();
    series_texts.clear();
    series_colors.clear();
    series_color_given.clear();
    initColorTables();  // the series drawn afresh get the same automatic colours again
}

// Clamps instead of failing: with tags 100, 200, 300, index -1 gives 100 and 5 gives 300. Here -1
// is not the current bar, unlike in paintedBar.
int64_t ContextInfo::getBarTimetag(int index) const {
    if (bar_timetags.empty()) return 0;
    if (index < 0) return bar_timetags.front();
    if (static_cast<size_t>(index) >= bar_timetags.size()) return bar_timetags.back();
    return bar_timetags[static_cast<size_t>(index)];
}

std::string utf8ToGbkCopy(const std::string& text) {
    // The conversion works in place, so the caller's text is kept by converting a copy.
    std::string copy = text;
    utils::safeUtf82Gbk(copy);
    return copy;
}

}  // namespace se
