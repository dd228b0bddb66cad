#pragma once
// Instrument-code, exchange, time-text and data-kind helpers shared by the whole engine. None keeps
// state; any thread may call them. Those that can fail return false and leave their outputs as
// they were.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace se {

// The engine's market code of an exchange identifier: "SHFE" SF, "DCE" DF, "CZCE" ZF, "CFFEX" IF,
// "GFEX" GF, "HKEX" HKIF; any other text (a different case included) is returned as it is.
std::string exchangeToMarketCode(const std::string& exchange);

// True for an overseas market: one the security-type classifier marks so, the option exchanges
// "CMEO", "NYMEXO", "CBOTO" and "COMEXO", "WP", and every text that begins with "WP.".
bool isOverseasMarket(const std::string& market);

// Splits CODE.MARKET into its parts. One dot splits there; a last part "VIX" is the market VIX
// whatever precedes it; with several dots the first dot whose remainder is an overseas market
// splits ("CL.2306.WP.NYMEX" gives WP.NYMEX and CL.2306), and without such a dot the text does not
// split. A text without a dot, or one that is itself an overseas market, does not split either.
// True can still leave a part empty ("600000.").
bool splitStockCode(const std::string& stockCode, std::string& market, std::string& code);

// Splits at the last dot, whatever the markets: code before it, market after it. False without a dot.
bool splitCodeAtLastDot(const std::string& stockCode, std::string& market, std::string& code);

// Splits at the first dot: code before it, market (with any further dot) after it. False without a
// dot; true can leave a part empty ("600000.", ".SH").
bool splitCodeAtFirstDot(const std::string& stockCode, std::string& market, std::string& code);

// Epoch ms of a date text YYYYMMDD (00:00:00, or 23:59:59.999 with endOfDay) or a date and time
// text YYYYMMDDhhmmss, in UTC+8. Fields out of range are clamped: the year to 1900-2100, the month
// to 1-12, the day to the month's length (day 0 is the 1st), the hour to 0-24 (24 is the next
// day's 00:00), minutes and seconds to 0-59. False for any other length or a non-digit.
bool timeTextToMilliseconds(const std::string& text, bool endOfDay, int64_t& ms);

// One kind of data a script can name: its lower-case name, its period, the record kind (meta id)
// and the period of the records it is built from (-1 for none).
struct DataKind {
    const char* name;
    int64_t periodMs;
    int metaId;
    int64_t basePeriodMs;
};
constexpr size_t kDataKindCount = 66;
// Every kind, in the table's order (names are unique).
const std::array<DataKind, kDataKindCount>& dataKinds();

// The kind of a name in any case ("1D" is "1d"); false, nothing written, for a name not in the table.
bool findDataKind(const std::string& name, int64_t& periodMs, int& metaId, int64_t& basePeriodMs);
bool findDataKind(const std::string& name, int64_t& periodMs, int& metaId);

// Epoch ms (UTC+8) of a loose time text: "" gives 0; YYYYMMDD a day's midnight; a longer text
// YYYYMMDDhhmmss, plus the milliseconds after a "." (YYYYMMDDhhmmss.fff). The fields are read as
// atol reads them, so what is not a number counts as 0.
int64_t timeTextToMillisecondsLoose(const std::string& text);

// The longest start of the UTF-8 text of at most limit - 1 bytes that ends at a character boundary.
std::string truncateUtf8(const std::string& text, size_t limit);

}  // namespace se
