/*
 * Turns the CSV files of a samples folder into series, calendars, instruments, dividends, weights,
 * rates and financial values. readSampleFolder drives the reading: a file at the top level gets
 * its key from sampleMetaOfFileName and its records from readSampleSeries, while readMarketFolder
 * runs one reader over each subfolder. The readers check the header, then line by line, and hand
 * over their result only when the whole file is good. Faults are collected as texts, so one bad
 * file does not stop the rest. instrumentDetailOf and financialRecordsOf turn the stored samples
 * into the records that lookups return.
 */
#include "SampleSeries.h"

#include "SampleEtfs.h"
#include "SampleFile.h"

#include "corerecs/InstrumentDetail.h"
#include "quoter/BuySellData.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "utils/DateTime.h"
#include "utils/StringHelper.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace host {
namespace {

// The kinds of series. The header line of a file selects one of them, and the number in the file's
// name must agree with it.
constexpr int kKLineMetaId = 3001;
constexpr int kTickMetaId = 3000;
constexpr int kBuySellMetaId = 4002;
// Headers are compared as whole lines and the parsers take fields by position, so a column added
// or moved in a header needs the same change in its parser.
const char* const kHeader = "time,open,high,low,close,volume,amount,realtime";
const char* const kTickHeader =
    "time,lastPrice,open,high,low,lastClose,amount,volume,pvolume,stockStatus,openInt,transactionNum,"
    "lastSettlementPrice,settlementPrice,askPrice,bidPrice,askVol,bidVol,realtime";
const char* const kBuySellHeader = "time,buyVolume,sellVolume,realtime";
const char* const kTradingDaysHeader = "date";
const char* const kInstrumentsHeader =
    "code,volumeMultiple,priceTick,name,preClose,upStopPrice,downStopPrice,openDate,expireDate,floatVolume,"
    "totalVolume,catalogue";
// readInstrumentDetails indexes up to field 11 without a check of its own and relies on
// readInstruments having compared the line with this count.
constexpr size_t kInstrumentFields = 12;
const std::string kExtension = ".csv";
const char* const kTradingDaysFolder = "tradingdays";
// A single file for all markets, as each of its lines names the market; the folders hold one file
// per market, stock, index or rate series instead.
const char* const kFinancialFile = "financial/values.csv";
const char* const kFinancialHeader = "market,code,table,column,reportTime,announceTime,value";
const char* const kInstrumentsFolder = "instruments";
const char* const kSessionsFolder = "sessions";
const char* const kSessionsHeader = "start,end";
const char* const kDividendsFolder = "dividends";
const char* const kDividendsHeader = "date,interest,stockBonus,stockGift,allotNum,allotPrice,gugai,dr";
const char* const kIndexWeightsFolder = "indexweights";
const char* const kIndexWeightsHeader = "stock,weight";
const char* const kRatesFolder = "rates";
const char* const kRatesHeader = "date,rate";
// 24 * 60 * 60 * 1000 milliseconds, the furthest a session time may lie from midnight on either
// side.
constexpr int64_t kDayMs = 86400000;

// The time of a line's first field; false when it is neither YYYYMMDD nor YYYYMMDD hhmmss.
bool parseTime(const std::string& text, int64_t& time) {
    // -1 is taken as the mark of failure. As a time it would be one millisecond before the epoch,
    // but the accepted formats go no finer than a second, so no valid text is lost.
    time = utils::timeToMilliseconds(text);
    return time != -1;
}

// The five levels of a quote field, "10.37|10.38|10.39|10.40|10.41".
template <class T>
bool parseLevels(const std::string& text, T (&levels)[5]) {
    std::vector<std::string> parts;
    utils::split(parts, text, "|");
    // Fewer or more than five parts fail before anything is stored. After a bad number the levels
    // before it are already written, so on false the record must be dropped.
    if (parts.size() != 5) return false;
    for (size_t i = 0; i < 5; ++i)
        if (!parseNumber(parts[i], levels[i])) return false;
    return true;
}

std::string parseRealtime(const std::string& text, bool& realtime) {
    // As in the other parsers here, an empty text means success. realtime is written only in that
    // case.
    if (text != "0" && text != "1") return "realtime \"" + text + "\" is neither 0 nor 1";
    realtime = text == "1";
    return std::string();
}

// One data line into a bar; the empty text when it is well formed, else what is wrong.
std::string parseBar(const std::vector<std::string>& fields, quoter::KLineData& bar, bool& realtime) {
    // Guards the fixed indexes below, which go up to fields[7].
    if (fields.size() != 8) return "expected 8 fields, found " + std::to_string(fields.size());
    if (!parseTime(fields[0], bar.time)) return "time \"" + fields[0] + "\" is not YYYYMMDD or YYYYMMDD hhmmss";
    // Parallel arrays in column order: names[i] and prices[i] belong to fields[i + 1], because
    // field 0 is the time. So i = 2 is "low" from fields[3].
    const char* const names[] = {"open", "high", "low", "close"};
    double* const prices[] = {&bar.open, &bar.high, &bar.low, &bar.close};
    for (size_t i = 0; i < 4; ++i)
        if (!parseNumber(fields[i + 1], *prices[i])) return std::string(names[i]) + " \"" + fields[i + 1] + "\" is not a number";
    if (!parseNumber(fields[5], bar.volume)) return "volume \"" + fields[5] + "\" is not a whole number";
    if (!parseNumber(fields[6], bar.amount)) return "amount \"" + fields[6] + "\" is not a number";
    return parseRealtime(fields[7], realtime);
}

// One data line into a tick, fields in the order of kTickHeader.
std::string parseTick(const std::vector<std::string>& fields, quoter::QuoterAllData& tick, bool& realtime) {
    // Must come before the tables below, because building them already reads fields up to index
    // 17.
    if (fields.size() != 19) return "expected 19 fields, found " + std::to_string(fields.size());
    if (!parseTime(fields[0], tick.time)) return "time \"" + fields[0] + "\" is not YYYYMMDD or YYYYMMDD hhmmss";
    // Ties each decimal column to its target and to the name used in the error text. The indexes
    // jump from 6 to 12 because the whole-number columns lie in between.
    const struct {
        size_t field;
        const char* name;
        double* value;
    } decimals[] = {{1, "lastPrice", &tick.lastPrice}, {2, "open", &tick.open},     {3, "high", &tick.high},
                    {4, "low", &tick.low},             {5, "lastClose", &tick.lastClose}, {6, "amount", &tick.amount},
                    {12, "lastSettlementPrice", &tick.lastSettlementPrice},
                    {13, "settlementPrice", &tick.settlementPrice}};
    for (const auto& d : decimals)
        if (!parseNumber(fields[d.field], *d.value)) return std::string(d.name) + " \"" + fields[d.field] + "\" is not a number";
    // All five are parsed while the array is built, so it holds results, not pointers, and the
    // targets need not share one type. The loop after it then reports the first failure in column
    // order.
    const struct {
        size_t field;
        const char* name;
        bool parsed;
    } integers[] = {{7, "volume", parseNumber(fields[7], tick.volume)},
                    {8, "pvolume", parseNumber(fields[8], tick.pvolume)},
                    {9, "stockStatus", parseNumber(fields[9], tick.stockStatus)},
                    {10, "openInt", parseNumber(fields[10], tick.openInt)},
                    {11, "transactionNum", parseNumber(fields[11], tick.transactionNum)}};
    for (const auto& i : integers)
        if (!i.parsed) return std::string(i.name) + " \"" + fields[i.field] + "\" is not a whole number";
    // Parsed while the array is built, as with the whole numbers; parseLevels takes its element
    // type from each target array.
    const struct {
        size_t field;
        const char* name;
        bool parsed;
    } levels[] = {{14, "askPrice", parseLevels(fields[14], tick.askPrice)},
                  {15, "bidPrice", parseLevels(fields[15], tick.bidPrice)},
                  {16, "askVol", parseLevels(fields[16], tick.askVol)},
                  {17, "bidVol", parseLevels(fields[17], tick.bidVol)}};
    for (const auto& l : levels)
        if (!l.parsed) return std::string(l.name) + " \"" + fields[l.field] + "\" is not five numbers separated by |";
    return parseRealtime(fields[18], realtime);
}

// One data line into a buy and sell volume record.
std::string parseBuySell(const std::vector<std::string>& fields, quoter::BuySellData& record, bool& realtime) {
    // Guards the indexes below; the last one read is fields[3].
    if (fields.size() != 4) return "expected 4 fields, found " + std::to_string(fields.size());
    if (!parseTime(fields[0], record.time)) return "time \"" + fields[0] + "\" is not YYYYMMDD or YYYYMMDD hhmmss";
    if (!parseNumber(fields[1], record.buyVolume)) return "buyVolume \"" + fields[1] + "\" is not a whole number";
    if (!parseNumber(fields[2], record.sellVolume)) return "sellVolume \"" + fields[2] + "\" is not a whole number";
    return parseRealtime(fields[3], realtime);
}

// One data line into a record of the series' kind.
std::string parseRecord(const std::string& line, int metaId, std::shared_ptr<quoter::QuoterBase>& record,
                        bool& realtime) {
    std::vector<std::string> fields;
    utils::split(fields, line, ",");
    if (metaId == kTickMetaId) {
        auto tick = std::make_shared<quoter::QuoterAllData>();
        // The base pointer shares ownership with the typed one, which the parser needs to reach
        // the fields. It is set before parsing, so after an error record holds a partly filled
        // object that the caller must not use.
        record = tick;
        return parseTick(fields, *tick, realtime);
    }
    if (metaId == kBuySellMetaId) {
        auto volumes = std::make_shared<quoter::BuySellData>();
        record = volumes;
        return parseBuySell(fields, *volumes, realtime);
    }
    // What is left is the K-line kind: readSampleSeries passes one of three kinds, and two have
    // returned above.
    auto bar = std::make_shared<quoter::KLineData>();
    record = bar;
    return parseBar(fields, *bar, realtime);
}

}  // namespace

// Reads one series, whose records must be in strictly rising time with all history records before
// the realtime ones. historyCount then splits bars: the first historyCount entries are history,
// the rest realtime. series stays unchanged on false.
bool readSampleSeries(const std::string& path, SampleSeries& series, std::string& error) {
    SampleFile lines(path, error);
    if (!lines.readable()) return false;
    std::string line;
    SampleSeries read;
    if (!lines.next(line) || (line != kHeader && line != kTickHeader && line != kBuySellHeader))
        return lines.fail(std::string("the header must be \"") + kHeader + "\" (K-lines), \"" + kTickHeader +
                          "\" (ticks) or \"" + kBuySellHeader + "\" (buy and sell volumes)");
    // The header was matched against the three texts just above, so what is neither of the first
    // two is the buy and sell volume header.
    read.metaId = line == kHeader ? kKLineMetaId : line == kTickHeader ? kTickMetaId : kBuySellMetaId;
    while (lines.next(line)) {
        if (line.empty()) continue;
        std::shared_ptr<quoter::QuoterBase> record;
        bool realtime = false;
        const std::string wrong = parseRecord(line, read.metaId, record, realtime);
        // The first bad line ends the reading; the records gathered so far go with the local read.
        if (!wrong.empty()) return lines.fail(wrong);
        // An equal time is refused too, so no two records of a series share one. The empty test
        // must stand first, as back() needs an element.
        if (!read.bars.empty() && record->time <= read.bars.back()->time)
            return lines.fail("time \"" + line.substr(0, line.find(',')) + "\" is not later than the line before");
        // The two counts are equal until a realtime record is stored. After two history lines both
        // are 2; a realtime line makes bars 3 and leaves historyCount at 2, so a further history
        // line is refused. This has to be tested before the record is added.
        if (!realtime && read.historyCount != read.bars.size())
            return lines.fail("a history record follows a realtime record; realtime records come last");
        // Moving leaves record empty, so the checks that read its time have to come before this.
        read.bars.push_back(std::move(record));
        if (!realtime) ++read.historyCount;
    }
    series = std::move(read);
    return true;
}

bool readTradingDays(const std::string& path, std::vector<int64_t>& days, std::string& error) {
    SampleFile lines(path, error);
    if (!lines.readable()) return false;
    std::string line;
    if (!lines.next(line) || line != kTradingDaysHeader)
        return lines.fail(std::string("the header must be \"") + kTradingDaysHeader + "\"");
    std::vector<int64_t> read;
    while (lines.next(line)) {
        if (line.empty()) continue;
        int64_t day = 0;
        // The length test rules out the longer form with a time of day, which parseTime would
        // accept.
        if (line.size() != 8 || !parseTime(line, day)) return lines.fail("date \"" + line + "\" is not YYYYMMDD");
        // Keeps the days ascending and free of duplicates.
        if (!read.empty() && day <= read.back()) return lines.fail("date \"" + line + "\" is not later than the line before");
        read.push_back(day);
    }
    days = std::move(read);
    return true;
}

bool readTradingSessions(const std::string& path, std::map<int64_t, int64_t>& sessions, std::string& error) {
    SampleFile lines(path, error);
    if (!lines.readable()) return false;
    std::string line;
    if (!lines.next(line) || line != kSessionsHeader)
        return lines.fail(std::string("the header must be \"") + kSessionsHeader + "\"");
    std::map<int64_t, int64_t> read;
    // The lowest start allowed, so the first session passes the overlap test without a special
    // case.
    int64_t lastEnd = -kDayMs;
    while (lines.next(line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        utils::split(fields, line, ",");
        if (fields.size() != 2) return lines.fail("expected 2 fields, found " + std::to_string(fields.size()));
        int64_t start = 0;
        int64_t end = 0;
        // Times are milliseconds from midnight, negative for the evening before:
        // "-10800000,9000000" runs from 21:00 of the previous evening to 02:30. A session of no
        // length is refused.
        if (!parseNumber(fields[0], start) || !parseNumber(fields[1], end) || start < -kDayMs || end > kDayMs ||
            start >= end)
            return lines.fail("session \"" + line + "\" is not start < end within a day either side of midnight");
        // A session may begin exactly where the one before ends. As each end lies after its start,
        // the starts rise strictly, and the assignment below cannot overwrite an earlier session.
        if (start < lastEnd) return lines.fail("session \"" + line + "\" starts before the one before ends");
        read[start] = end;
        lastEnd = end;
    }
    sessions = std::move(read);
    return true;
}

bool readDividends(const std::string& path, std::vector<quoter::DividendRecord>& records, std::string& error) {
    SampleFile lines(path, error);
    if (!lines.readable()) return false;
    std::string line;
    if (!lines.next(line) || line != kDividendsHeader)
        return lines.fail(std::string("the header must be \"") + kDividendsHeader + "\"");
    std::vector<quoter::DividendRecord> read;
    while (lines.next(line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        utils::split(fields, line, ",");
        if (fields.size() != 8) return lines.fail("expected 8 fields, found " + std::to_string(fields.size()));
        quoter::DividendRecord r;
        // Date only: the length test turns away a date with a time of day.
        if (fields[0].size() != 8 || !parseTime(fields[0], r.time))
            return lines.fail("date \"" + fields[0] + "\" is not YYYYMMDD");
        // Unlike trading days and rates, two records may share a date; they keep their file order.
        // Only a step back in time is refused.
        if (!read.empty() && r.time < read.back().time)
            return lines.fail("date \"" + fields[0] + "\" is earlier than the line before");
        // Targets in column order, values[i] taking fields[i + 1]. The two columns after them are
        // read separately, as gugai must be a whole number.
        double* const values[] = {&r.interest, &r.stockBonus, &r.stockGift, &r.allotNum, &r.allotPrice};
        for (size_t i = 0; i < 5; ++i)
            if (!parseNumber(fields[i + 1], *values[i])) return lines.fail("\"" + fields[i + 1] + "\" is not a number");
        if (!parseNumber(fields[6], r.gugai)) return lines.fail("gugai \"" + fields[6] + "\" is not a whole number");
        if (!parseNumber(fields[7], r.dr)) return lines.fail("dr \"" + fields[7] + "\" is not a number");
        read.push_back(r);
    }
    records = std::move(read);
    return true;
}

namespace {

// Reads a file of the header line exactly, then lines of two fields, each handed to
// row(fields, lines), which calls lines.fail for a line it cannot take. False when the file cannot
// be read or a line is wrong.
template <class Row>
bool readTwoFieldLines(const std::string& path, const char* header, std::string& error, Row row) {
    // The row callback gets lines as well, so that it can report through the same fail as the
    // checks here.
    SampleFile lines(path, error);
    if (!lines.readable()) return false;
    std::string line;
    if (!lines.next(line) || line != header) return lines.fail(std::string("the header must be \"") + header + "\"");
    while (lines.next(line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        utils::split(fields, line, ",");
        if (fields.size() != 2) return lines.fail("expected 2 fields, found " + std::to_string(fields.size()));
        // row has already reported the fault through lines.fail, so just the result is passed on.
        // Rows accepted earlier stay with the callback, which is why the callers collect into a
        // local map.
        if (!row(fields, lines)) return false;
    }
    return true;
}

}  // namespace

bool readIndexWeights(const std::string& path, std::map<std::string, double>& weights, std::string& error) {
    std::map<std::string, double> read;
    // The lambda has no declared return type, so its returns must all have the same type, the bool
    // that readTwoFieldLines tests.
    const bool complete = readTwoFieldLines(path, kIndexWeightsHeader, error, [&](const auto& fields, SampleFile& lines) {
        double weight = 0.0;
        if (fields[0].empty()) return lines.fail("the stock is empty");
        // A percentage with both ends allowed: 0 and 100 pass. The weights are not required to add
        // up to 100.
        if (!parseNumber(fields[1], weight) || weight < 0.0 || weight > 100.0)
            return lines.fail("weight \"" + fields[1] + "\" is not a number from 0 to 100");
        // emplace does not replace an existing key; second is false for a repeated stock, which
        // makes the file invalid.
        if (!read.emplace(fields[0], weight).second) return lines.fail("stock \"" + fields[0] + "\" is listed twice");
        return true;
    });
    // Assigned only after the last line has passed, so a fault halfway leaves the caller's weights
    // as they were.
    if (complete) weights = std::move(read);
    return complete;
}

bool readRates(const std::string& path, std::map<int64_t, double>& rates, std::string& error) {
    std::map<int64_t, double> read;
    const bool complete = readTwoFieldLines(path, kRatesHeader, error, [&](const auto& fields, SampleFile& lines) {
        int64_t day = 0;
        double rate = 0.0;
        if (fields[0].size() != 8 || !parseTime(fields[0], day))
            return lines.fail("date \"" + fields[0] + "\" is not YYYYMMDD");
        // The map's last key is the day of the line before, because each accepted day is later
        // than all others. The empty test protects rbegin().
        if (!read.empty() && day <= read.rbegin()->first)
            return lines.fail("date \"" + fields[0] + "\" is not later than the line before");
        if (!parseNumber(fields[1], rate)) return lines.fail("rate \"" + fields[1] + "\" is not a number");
        read.emplace(day, rate);
        return true;
    });
    // As for the weights, a fault leaves the caller's map untouched.
    if (complete) rates = std::move(read);
    return complete;
}

namespace {

// One catalogue value "<kind><id>=<value>" (kind S text, I 32-bit, L 64-bit integer, D decimal,
// B 0 or 1) into its table; what is wrong with it, or "" when it was stored.
std::string readCatalogueValue(const std::string& entry, SampleInstrument& instrument) {
    // The first equals sign splits the entry, so a text may itself contain more of them. "D12=0.5"
    // has it at index 3: the id is the two characters from index 1, "12", and 0.5 goes to
    // doubles[12].
    const size_t equals = entry.find('=');
    int id = 0;
    if (entry.size() < 2 || equals == std::string::npos || !parseNumber(entry.substr(1, equals - 1), id))
        return "catalogue value \"" + entry + "\" is not <kind><id>=<value>";
    const std::string value = entry.substr(equals + 1);
    bool stored = false;
    switch (entry[0]) {
        case 'S':
            // Any text fits, an empty one included: "S5=" stores an empty text under 5. Each kind
            // has its own table, so the same id may occur once per kind; within a kind the last
            // entry wins.
            instrument.texts[id] = value;
            stored = true;
            break;
        // Indexing creates the entry before the number is parsed. A failure therefore leaves a
        // default value behind, which does no harm because the caller then rejects the whole file.
        case 'I': stored = parseNumber(value, instrument.ints[id]); break;
        case 'L': stored = parseNumber(value, instrument.longs[id]); break;
        case 'D': stored = parseNumber(value, instrument.doubles[id]); break;
        case 'B':
            // Strictly the two digits; words such as "true" are refused.
            stored = value == "0" || value == "1";
            instrument.bools[id] = value == "1";
            break;
        default: return "catalogue value \"" + entry + "\" has no kind S, I, L, D or B";
    }
    return stored ? "" : "catalogue value \"" + entry + "\" does not fit its kind";
}

// The fields of one instrument line after the first three; what is wrong, or "".
std::string readInstrumentDetails(const std::vector<std::string>& fields, SampleInstrument& instrument) {
    instrument.name = fields[3];
    // Goes with decimalFields by position: entry i is read from field decimalFields[i]. For i = 3,
    // floatVolume comes from field 9, since the two dates take fields 7 and 8.
    const std::pair<const char*, double*> decimals[] = {{"preClose", &instrument.preClose},
                                                        {"upStopPrice", &instrument.upStopPrice},
                                                        {"downStopPrice", &instrument.downStopPrice},
                                                        {"floatVolume", &instrument.floatVolume},
                                                        {"totalVolume", &instrument.totalVolume}};
    const size_t decimalFields[] = {4, 5, 6, 9, 10};
    for (size_t i = 0; i < 5; ++i)
        if (!parseNumber(fields[decimalFields[i]], *decimals[i].second))
            return std::string(decimals[i].first) + " \"" + fields[decimalFields[i]] + "\" is not a number";
    // The dates are stored as the numbers written in the file and, unlike the times elsewhere
    // here, are not turned into epoch milliseconds.
    if (!parseNumber(fields[7], instrument.openDate)) return "openDate \"" + fields[7] + "\" is not a whole number";
    if (!parseNumber(fields[8], instrument.expireDate)) return "expireDate \"" + fields[8] + "\" is not a whole number";
    // The catalogue is optional. An empty field has to leave here, since an empty entry would not
    // pass as <kind><id>=<value>.
    if (fields[11].empty()) return "";
    std::vector<std::string> entries;
    utils::split(entries, fields[11], "|");
    for (const std::string& entry : entries) {
        const std::string wrong = readCatalogueValue(entry, instrument);
        if (!wrong.empty()) return wrong;
    }
    return "";
}

}  // namespace

// Reads one market's instruments, keyed by code. One bad line or a repeated code rejects the whole
// file and leaves instruments unchanged.
bool readInstruments(const std::string& path, std::map<std::string, SampleInstrument>& instruments,
                     std::string& error) {
    SampleFile lines(path, error);
    if (!lines.readable()) return false;
    std::string line;
    if (!lines.next(line) || line != kInstrumentsHeader)
        return lines.fail(std::string("the header must be \"") + kInstrumentsHeader + "\"");
    std::map<std::string, SampleInstrument> read;
    while (lines.next(line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        utils::split(fields, line, ",");
        if (fields.size() != kInstrumentFields)
            return lines.fail("expected " + std::to_string(kInstrumentFields) + " fields, found " +
                              std::to_string(fields.size()));
        // Declared inside the loop so that no catalogue value of one line carries over to the
        // next.
        SampleInstrument instrument;
        instrument.code = fields[0];
        if (instrument.code.empty()) return lines.fail("the code is empty");
        if (!parseNumber(fields[1], instrument.volumeMultiple) || instrument.volumeMultiple < 1)
            return lines.fail("volumeMultiple \"" + fields[1] + "\" is not a whole number of at least 1");
        if (!parseNumber(fields[2], instrument.priceTick) || instrument.priceTick <= 0)
            return lines.fail("priceTick \"" + fields[2] + "\" is not a number above 0");
        const std::string wrong = readInstrumentDetails(fields, instrument);
        if (!wrong.empty()) return lines.fail(wrong);
        // The instrument is copied, not moved, so its code can still be read for the error text.
        if (!read.emplace(instrument.code, instrument).second)
            return lines.fail("the code " + instrument.code + " is listed twice");
    }
    instruments = std::move(read);
    return true;
}

std::shared_ptr<kdservice::CInstrumentDetail> instrumentDetailOf(const std::string& market,
                                                                 const SampleInstrument& instrument) {
    // The market comes from the caller because the sample does not hold it; in the folder it is
    // the name of the file the instrument was read from.
    auto detail = std::make_shared<kdservice::CInstrumentDetail>();
    detail->ExchangeID = market;
    detail->InstrumentID = instrument.code;
    detail->InstrumentName = instrument.name;
    detail->VolumeMultiple = instrument.volumeMultiple;
    detail->m_dPriceTick = instrument.priceTick;
    detail->PreClose = instrument.preClose;
    detail->m_dUpStopPrice = instrument.upStopPrice;
    detail->m_dDownStopPrice = instrument.downStopPrice;
    detail->OpenDate = instrument.openDate;
    detail->ExpireDate = instrument.expireDate;
    detail->FloatVolume = instrument.floatVolume;
    detail->TotalVolume = instrument.totalVolume;
    // Each kind of catalogue value has its own table and its own setter, so a new kind needs a
    // loop here as well as a case in readCatalogueValue.
    for (const auto& value : instrument.texts) detail->setCatalogText(value.first, value.second);
    for (const auto& value : instrument.ints) detail->setCatalogInt(value.first, value.second);
    for (const auto& value : instrument.longs) detail->setCatalogLong(value.first, value.second);
    for (const auto& value : instrument.doubles) detail->setCatalogDouble(value.first, value.second);
    for (const auto& value : instrument.bools) detail->setCatalogBool(value.first, value.second);
    return detail;
}

bool readFinancialValues(const std::string& path, SampleFinancials& values, std::string& error) {
    SampleFile lines(path, error);
    if (!lines.readable()) return false;
    std::string line;
    if (!lines.next(line) || line != kFinancialHeader)
        return lines.fail(std::string("the header must be \"") + kFinancialHeader + "\"");
    SampleFinancials read;
    while (lines.next(line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        utils::split(fields, line, ",");
        SampleFinancialValue value{};
        // Has to precede the field checks, which index up to fields[6].
        if (fields.size() != 7) return lines.fail("7 fields expected, " + std::to_string(fields.size()) + " found");
        if (fields[4].size() != 8 || !parseTime(fields[4], value.reportTime))
            return lines.fail("reportTime \"" + fields[4] + "\" is not YYYYMMDD");
        if (fields[5].size() != 8 || !parseTime(fields[5], value.announceTime))
            return lines.fail("announceTime \"" + fields[5] + "\" is not YYYYMMDD");
        if (!parseNumber(fields[6], value.value)) return lines.fail("value \"" + fields[6] + "\" is not a number");
        // The key order matters: with the column last, all columns of one table are neighbours in
        // the map, which SampleReferenceBackend::getFinancialTable relies on for its scan. Values
        // of one key are appended in file order, with no check for order or repeats.
        read[{fields[0], fields[1], fields[2], fields[3]}].push_back(value);
    }
    values = std::move(read);
    return true;
}

void financialRecordsOf(const SampleFinancials& values, const std::string& table, const std::string& column,
                        const std::string& market, const std::string& code,
                        std::map<int64_t, std::pair<int64_t, double>>& out) {
    // The key is market, code, table, column, while the parameters begin with table and column.
    // All are strings, so the compiler would not notice a mix-up.
    const auto found = values.find({market, code, table, column});
    if (found == values.end()) return;
    // emplace keeps what is already there: of two values with one report time the first stays, and
    // so does an entry that out held before the call.
    for (const auto& value : found->second) out.emplace(value.reportTime, std::make_pair(value.announceTime, value.value));
}

// Takes a file name apart from the right, so the code may itself contain dots or underscores. For
// "600000.SH_3001_86400000.csv" the separators are found at 14, 9 and 6, which gives code
// "600000", market "SH", kind 3001 and period 86400000. meta is written only when the whole name
// is valid.
bool sampleMetaOfFileName(const std::string& fileName, quoter::TSMetaInfo& meta) {
    // A name that is nothing but the extension is refused, and the length test keeps the
    // subtraction that follows from wrapping around.
    if (fileName.size() <= kExtension.size() ||
        fileName.compare(fileName.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        return false;
    const std::string key = fileName.substr(0, fileName.size() - kExtension.size());
    const size_t periodAt = key.rfind('_');
    // An underscore at index 0 has nothing before it, and periodAt - 1 below would wrap around.
    if (periodAt == std::string::npos || periodAt == 0) return false;
    const size_t kindAt = key.rfind('_', periodAt - 1);
    if (kindAt == std::string::npos) return false;
    // The last dot before the kind, so in "A.B.SH_3000_0" the code is "A.B".
    const size_t marketAt = key.rfind('.', kindAt);
    if (marketAt == std::string::npos) return false;
    quoter::TSMetaInfo parsed;
    parsed.m_strCode = key.substr(0, marketAt);
    parsed.m_strMarket = key.substr(marketAt + 1, kindAt - marketAt - 1);
    int64_t kind = 0;
    if (!parseNumber(key.substr(kindAt + 1, periodAt - kindAt - 1), kind)) return false;
    // The narrowing cannot let a wrong kind through, because the comparisons below use the 64-bit
    // kind.
    parsed.m_nMetaId = static_cast<int>(kind);
    if (!parseNumber(key.substr(periodAt + 1), parsed.m_nPeriod)) return false;
    // K-lines and buy and sell volumes have a bar length, ticks none.
    const bool kLines = kind == kKLineMetaId && parsed.m_nPeriod > 0;
    const bool ticks = kind == kTickMetaId && parsed.m_nPeriod == 0;
    const bool volumes = kind == kBuySellMetaId && parsed.m_nPeriod > 0;
    if (!kLines && !ticks && !volumes) return false;
    // The name must be exactly the key of what it names (no leading zeros, signs or empty parts).
    if (parsed.m_strCode.empty() || parsed.m_strMarket.empty() || parsed.getKey() != key) return false;
    meta = parsed;
    return true;
}

namespace {

// The files of a folder of one file per market, "<market>.csv", each read into the table under
// its market by read (readTradingDays, readInstruments, readTradingSessions); a folder that does not exist holds none.
// Folders of one file per stock, index or rate series are read the same way, under the file's stem.
template <class Value>
void readMarketFolder(const std::string& folder, bool (*read)(const std::string&, Value&, std::string&),
                      std::map<std::string, Value>& table, std::vector<std::string>& errors) {
    std::error_code failure;
    // Taken as an optional folder: if it is missing or cannot be checked, the function ends
    // without an error text.
    if (!std::filesystem::is_directory(folder, failure)) return;
    std::filesystem::directory_iterator entries(folder, failure);
    // If the folder cannot be opened, failure is already set and the loop does not run; an error
    // while advancing ends it. Both are reported after the loop, and files read by then stay in
    // the table.
    for (const std::filesystem::directory_iterator end; !failure && entries != end; entries.increment(failure)) {
        const std::filesystem::directory_entry& entry = *entries;
        // Separate from failure, so that one unreadable entry is passed over without ending the
        // listing.
        std::error_code unreadable;
        if (!entry.is_regular_file(unreadable) || entry.path().extension() != kExtension) continue;
        // A fresh value for each file, as the one before has been moved into the table.
        Value value;
        std::string error;
        if (read(entry.path().string(), value, error))
            table[entry.path().stem().string()] = std::move(value);
        else
            errors.push_back(error);
    }
    if (failure) errors.push_back(folder + ": cannot be listed: " + failure.message());
}

}  // namespace

// Returns whatever could be read together with the error texts, so a result with errors can still
// hold data and the caller has to look at errors itself.
SampleFolder readSampleFolder(const std::string& folder) {
    SampleFolder result;
    std::error_code failure;
    std::filesystem::directory_iterator entries(folder, failure);
    // Without the main folder nothing else is tried, so there is one error and not one for each
    // part.
    if (failure) {
        result.errors.push_back(folder + ": cannot be listed: " + failure.message());
        return result;
    }
    // failure need not be tested in the condition: a directory_iterator that meets an error
    // becomes equal to the end iterator. The cause is reported after the loop.
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(failure)) {
        const std::filesystem::directory_entry& entry = *entries;
        std::error_code unreadable;  // an entry whose type cannot be read is no sample file
        // Also passes over the subfolders, which lie beside the series files and are read further
        // down.
        if (!entry.is_regular_file(unreadable) || entry.path().extension() != kExtension) continue;
        const std::string name = entry.path().filename().string();
        quoter::TSMetaInfo meta;
        // A CSV file with an unusable name counts as an error, not as a foreign file to ignore, so
        // a mistyped name shows up.
        if (!sampleMetaOfFileName(name, meta)) {
            result.errors.push_back(entry.path().string() +
                                    ": the name is not the key of a K-line or tick series such as \"600000.SH_3001_86400000.csv\"");
            continue;
        }
        SampleSeries series;
        std::string error;
        // Three outcomes: an unreadable file, a header of another kind than the name states, or a
        // series stored under its key. Without the comparison, ticks in a file named as K-lines
        // would be stored as K-lines.
        if (!readSampleSeries(entry.path().string(), series, error))
            result.errors.push_back(error);
        else if (series.metaId != meta.m_nMetaId)
            result.errors.push_back(entry.path().string() + ": the name is of kind " + std::to_string(meta.m_nMetaId) +
                                    ", the header of kind " + std::to_string(series.metaId));
        else
            result.series[meta] = std::move(series);
    }
    if (failure) result.errors.push_back(folder + ": listing stopped: " + failure.message());
    // Value is deduced from the reader and the table together, so a reader can only be paired with
    // a table of its own type. A missing subfolder leaves its table empty, and the order of these
    // calls does not matter.
    readMarketFolder((std::filesystem::path(folder) / kTradingDaysFolder).string(), readTradingDays, result.tradingDays,
                     result.errors);
    readMarketFolder((std::filesystem::path(folder) / kInstrumentsFolder).string(), readInstruments, result.instruments,
                     result.errors);
    readMarketFolder((std::filesystem::path(folder) / kSessionsFolder).string(), readTradingSessions, result.sessions,
                     result.errors);
    // From here the file's stem names a stock, an index or a rate series instead of a market.
    readMarketFolder((std::filesystem::path(folder) / kDividendsFolder).string(), readDividends, result.dividends,
                     result.errors);
    readMarketFolder((std::filesystem::path(folder) / kIndexWeightsFolder).string(), readIndexWeights,
                     result.indexWeights, result.errors);
    readMarketFolder((std::filesystem::path(folder) / kRatesFolder).string(), readRates, result.rates, result.errors);
    const std::string financial = (std::filesystem::path(folder) / kFinancialFile).string();
    std::error_code absent;
    std::string error;
    // The file is optional: exists is tested first, so its absence adds no error.
    if (std::filesystem::exists(financial, absent) && !readFinancialValues(financial, result.financials, error))
        result.errors.push_back(error);
    // Both add their error texts to the same list, after those of the files read above.
    readSampleSectors(folder, result.sectors, result.errors);
    readSampleEtfs(folder, result.etfs, result.errors);
    return result;
}

}  // namespace host
