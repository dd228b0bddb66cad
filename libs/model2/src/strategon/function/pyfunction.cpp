/*
 * Turns the texts scripts pass in into the values the engine works with: stock codes into market
 * and code, time texts into epoch milliseconds, kind names into periods and record kinds.
 * Splitting a stock code rests on isOverseasMarket, because overseas market names contain dots
 * themselves. Time texts have two readers: the strict one rejects malformed text and clamps its
 * fields, the loose one takes whatever atol makes of it. Kind names are looked up in one constant
 * table.
 */
#include "function/pyfunction.h"

#include "utils/DateTime.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"
#include "utils/StringHelper.h"

#include <algorithm>
#include <cstdlib>

namespace se {
namespace {

// The 64-bit type carries through to the products below: 365 * kDay is 31536000000, more than 32
// bits hold.
constexpr int64_t kMinute = 60000;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;
// 86399999: added to a midnight it gives 23:59:59.999 of the same day.
constexpr int64_t kDayLastMs = kDay - 1;

// Columns follow DataKind: name, period, meta id, base period. Names must be lower-case, since
// findDataKind lowers its input before comparing. Month, quarter, half-year and year stand as 30,
// 90, 180 and 365 days, so these periods identify a kind and cannot be used for calendar
// arithmetic. A new row also needs kDataKindCount raised in the header.
constexpr std::array<DataKind, kDataKindCount> kDataKinds = {{
    {"tick", 0, 3000, 0},
    {"1m", kMinute, 3001, kMinute},
    {"3m", 3 * kMinute, 3001, kMinute},
    {"5m", 5 * kMinute, 3001, 5 * kMinute},
    {"10m", 10 * kMinute, 3001, 5 * kMinute},
    {"15m", 15 * kMinute, 3001, 5 * kMinute},
    {"30m", 30 * kMinute, 3001, 5 * kMinute},
    {"60m", kHour, 3001, 5 * kMinute},
    {"120m", 2 * kHour, 3001, 5 * kMinute},
    {"180m", 3 * kHour, 3001, 5 * kMinute},
    {"240m", 4 * kHour, 3001, 5 * kMinute},
    {"1h", kHour, 3001, 5 * kMinute},
    {"2h", 2 * kHour, 3001, 5 * kMinute},
    {"3h", 3 * kHour, 3001, 5 * kMinute},
    {"4h", 4 * kHour, 3001, 5 * kMinute},
    {"1d", kDay, 3001, kDay},
    {"2d", 2 * kDay, 3001, kDay},
    {"3d", 3 * kDay, 3001, kDay},
    {"5d", 5 * kDay, 3001, kDay},
    {"1w", 7 * kDay, 3001, kDay},
    {"1mon", 30 * kDay, 3001, kDay},
    {"1q", 90 * kDay, 3001, kDay},
    {"1hy", 180 * kDay, 3001, kDay},
    {"1y", 365 * kDay, 3001, kDay},
    {"l2quote", 0, 1010, 0},
    {"l2quoteaux", 0, 1011, 0},
    {"l2order", 0, 1802, 0},
    {"l2transaction", 0, 1801, 0},
    {"l2transactioncount", 0, 1806, 0},
    {"l2orderqueue", 0, 1804, 0},
    {"l2thousand", 0, 1803, 0},
    {"etfstatisticsl2", 0, 1830, 0},
    {"etfstatistics", 0, 3030, 0},
    {"transactioncount1m", kMinute, 1808, -1},
    {"transactioncount1d", kDay, 1808, -1},
    {"orderflow1m", kMinute, 4003, kMinute},
    {"orderflow5m", 5 * kMinute, 4003, kMinute},
    {"orderflow15m", 15 * kMinute, 4003, kMinute},
    {"orderflow30m", 30 * kMinute, 4003, kMinute},
    {"orderflow60m", kHour, 4003, kMinute},
    {"orderflow1h", kHour, 4003, kMinute},
    {"orderflow1d", kDay, 4003, kMinute},
    {"fundflow1m", kMinute, 4003, kMinute},
    {"fundflow5m", 5 * kMinute, 4003, kMinute},
    {"fundflow15m", 15 * kMinute, 4003, kMinute},
    {"fundflow30m", 30 * kMinute, 4003, kMinute},
    {"fundflow60m", kHour, 4003, kMinute},
    {"fundflow1h", kHour, 4003, kMinute},
    {"fundflow1d", kDay, 4003, kMinute},
    {"balance", kDay, 7001, kDay},
    {"income", kDay, 7002, kDay},
    {"cashflow", kDay, 7003, kDay},
    {"capital", kDay, 7004, kDay},
    {"holdernum", kDay, 7005, kDay},
    {"top10holder", kDay, 7006, kDay},
    {"top10flowholder", kDay, 7007, kDay},
    {"pershareindex", kDay, 7008, kDay},
    {"hktstatistics", kDay, 2013, -1},
    {"hktdetails", kDay, 2033, -1},
    {"northfinancechange1m", kMinute, 3006, kMinute},
    {"northfinancechange1d", kDay, 3006, kDay},
    {"hkbrokerqueue", 0, 1820, 0},
    {"brokerinfo", kDay, 2038, kDay},
    {"historycontract", kDay, 9505, kDay},
    {"historymaincontract", kDay, 5004, kDay},
    {"etfredemptionlist", kDay + 1000, 2004, kDay},  // one second more than a day, as the source keeps it
}};
// Too few rows would leave the last ones zeroed, and findDataKind would then compare a string with
// a null name; too many already fail to compile as initialisers.
static_assert(kDataKinds.back().name != nullptr, "every row of the table is filled");

// Callers must have checked length and digits, because std::stoi throws on text that holds no
// number.
int digitsAt(const std::string& text, size_t at, size_t count) { return std::stoi(text.substr(at, count)); }

// Gregorian leap years: 2000 has a 29 February, 1900 has not. The month must already be within 1
// to 12, as other values would get 31 days.
int daysInMonth(int year, int month) {
    if (month == 2) return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 29 : 28;
    return (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
}

// CODE.MARKET split at the dot at index dot; false for npos.
bool splitAt(const std::string& stockCode, size_t dot, std::string& market, std::string& code) {
    if (dot == std::string::npos) return false;
    // The first output is written before stockCode is read for the second, so code must not be the
    // same string object as stockCode.
    code = stockCode.substr(0, dot);
    market = stockCode.substr(dot + 1);
    return true;
}

}  // namespace

std::string exchangeToMarketCode(const std::string& exchange) {
    static const std::pair<const char*, const char*> kMarkets[] = {
        {"SHFE", "SF"}, {"DCE", "DF"}, {"CZCE", "ZF"}, {"CFFEX", "IF"}, {"GFEX", "GF"}, {"HKEX", "HKIF"}};
    // The match is exact, and the fallback returns the input, so a text that is already a market
    // code, such as "SF", passes through unchanged.
    for (const auto& entry : kMarkets)
        if (exchange == entry.first) return entry.second;
    return exchange;
}

bool isOverseasMarket(const std::string& market) {
    if (utils::CSingletonT<kdservice::StockTypeCenter>::instance()->isWPMarket(market)) return true;
    for (const char* exchange : {"CMEO", "NYMEXO", "CBOTO", "COMEXO", "WP"})
        if (market == exchange) return true;
    // The fixed list holds the bare "WP", which this prefix test with its dot does not match.
    // compare with position 0 is valid for texts shorter than three characters, the empty one
    // included.
    return market.compare(0, 3, "WP.") == 0;
}

bool splitStockCode(const std::string& stockCode, std::string& market, std::string& code) {
    // Tested before any split, because a bare market such as "WP.NYMEX" has exactly one dot and
    // would otherwise come apart as code WP and market NYMEX.
    if (isOverseasMarket(stockCode)) return false;
    const size_t last = stockCode.rfind('.');
    if (last == std::string::npos) return false;
    const std::string suffix = stockCode.substr(last + 1);
    // First and last dot being the same means there is only one. "VIX" is tested as well so that a
    // code with dots of its own still splits at the last one.
    if (suffix == "VIX" || stockCode.find('.') == last) {
        market = suffix;
        code = stockCode.substr(0, last);
        return true;
    }
    // Going from left to right tries the longest remainder first. In "CL.2306.WP.NYMEX" the
    // remainder "2306.WP.NYMEX" fails and "WP.NYMEX" matches, so "NYMEX" alone is never tried.
    for (size_t dot = stockCode.find('.'); dot != std::string::npos; dot = stockCode.find('.', dot + 1)) {
        std::string candidate = stockCode.substr(dot + 1);
        if (isOverseasMarket(candidate)) {
            market = std::move(candidate);
            code = stockCode.substr(0, dot);
            return true;
        }
    }
    return false;
}

bool splitCodeAtLastDot(const std::string& stockCode, std::string& market, std::string& code) {
    return splitAt(stockCode, stockCode.rfind('.'), market, code);
}

bool splitCodeAtFirstDot(const std::string& stockCode, std::string& market, std::string& code) {
    return splitAt(stockCode, stockCode.find('.'), market, code);
}

bool timeTextToMilliseconds(const std::string& text, bool endOfDay, int64_t& ms) {
    if (text.size() != 8 && text.size() != 14) return false;
    // Only ASCII digits pass, which is what keeps the std::stoi calls below from throwing and
    // rules out signs and blanks.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const int year = std::clamp(digitsAt(text, 0, 4), 1900, 2100);
    const int month = std::clamp(digitsAt(text, 4, 2), 1, 12);
    const int dayText = digitsAt(text, 6, 2);
    // Year and month are clamped first because the day's upper bound depends on them: "20230231"
    // becomes 28 February 2023, and "20241399" becomes 31 December 2024.
    const int day = dayText >= 1 ? std::min(dayText, daysInMonth(year, month)) : 1;
    int hour = 0, minute = 0, second = 0;
    if (text.size() == 14) {
        hour = std::min(digitsAt(text, 8, 2), 24);
        minute = std::min(digitsAt(text, 10, 2), 59);
        second = std::min(digitsAt(text, 12, 2), 59);
    }
    ms = utils::timeToSeconds(year, month, day, hour, minute, second) * 1000;
    // Only a bare date is stretched to its last millisecond; a 14-digit text names its own second
    // and ignores endOfDay.
    if (endOfDay && text.size() == 8) ms += kDayLastMs;
    return true;
}

const std::array<DataKind, kDataKindCount>& dataKinds() { return kDataKinds; }

bool findDataKind(const std::string& name, int64_t& periodMs, int& metaId, int64_t& basePeriodMs) {
    const std::string lower = utils::toLower(name);
    // A linear scan of the constant table; the outputs are written only on a match, so callers can
    // preset defaults.
    for (const DataKind& kind : kDataKinds) {
        if (lower != kind.name) continue;
        periodMs = kind.periodMs;
        metaId = kind.metaId;
        basePeriodMs = kind.basePeriodMs;
        return true;
    }
    return false;
}

bool findDataKind(const std::string& name, int64_t& periodMs, int& metaId) {
    int64_t basePeriodMs = 0;
    return findDataKind(name, periodMs, metaId, basePeriodMs);
}

int64_t timeTextToMillisecondsLoose(const std::string& text) {
    if (text.empty()) return 0;
    const size_t dot = text.find('.');
    // The digits after the dot are read as a whole number of milliseconds, so they need three
    // places: ".050" adds 50, and ".5" adds 5.
    const int64_t extraMs = dot == std::string::npos ? 0 : std::atoi(text.c_str() + dot + 1);
    if (text.size() <= 8) return utils::timeToMilliseconds(static_cast<int>(std::atol(text.c_str())), 0);
    const long date = std::atol(text.substr(0, 8).c_str());
    // atol stops at the dot: "20240105093000.250" gives date 20240105, time 93000 and 250 extra
    // milliseconds.
    const long time = std::atol(text.c_str() + 8);
    return utils::timeToMilliseconds(static_cast<int>(date), static_cast<int>(time)) + extraMs;
}

std::string truncateUtf8(const std::string& text, size_t limit) {
    // Without this exit limit - 1 would wrap around to the largest size_t and nothing would be
    // cut.
    if (limit == 0) return std::string();
    size_t kept = 0;
    while (kept < text.size()) {
        const auto lead = static_cast<unsigned char>(text[kept]);
        // Bytes that are no valid lead byte, such as a stray continuation byte, count as one, so
        // the loop advances on malformed text too.
        size_t length = 1;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        }
        // With limit 8 and three characters of three bytes each, 7 bytes are allowed: two
        // characters make 6, a third would make 9, so 6 bytes are kept.
        if (kept + length > limit - 1) break;
        kept += length;
    }
    // A lead byte near the end may announce more bytes than the text has, which pushes kept past
    // its size.
    return text.substr(0, std::min(kept, text.size()));
}

}  // namespace se
