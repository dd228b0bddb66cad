#pragma once
// The K-line and tick series and the trading days the host stand-in serves from sample files. The
// file formats are described in runtime/samples/README.md: one CSV file per series, named after
// the series key (quoter::TSMetaInfo::getKey, "600000.SH_3001_86400000.csv", "600000.SH_3000_0.csv"),
// one calendar per market in the folder "tradingdays" ("tradingdays/SH.csv"), one instrument list
// per market in the folder "instruments" ("instruments/SH.csv"), one list of trading sessions per
// market in the folder "sessions" ("sessions/SH.csv"), the financial values of the instruments
// in "financial/values.csv", and the sector samples of the folder "sectors" (SampleSectors.h).
#include "SampleSectors.h"
#include "feedwell/ETFDetail.h"
#include "quoter/DividendRecord.h"
#include "quoter/QuoterBase.h"
#include "quoter/TSMetaInfo.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kdservice {
class CInstrumentDetail;
}

namespace host {

// One series: quoter::KLineData bars (kind 3001), quoter::QuoterAllData ticks (kind 3000) or
// quoter::BuySellData buy and sell volumes (kind 4002, with a period like bars) in
// strictly ascending time. The first historyCount records are its history; the records after them
// are its realtime records, which a subscription delivers one by one after the history.
struct SampleSeries {
    quoter::QuoterRecords bars;
    size_t historyCount = 0;
    int metaId = 3001;
};

// Reads one sample file; its header tells K-lines from ticks. False when the file cannot be read or
// does not follow the format; error then names the file, the line and what is wrong, and series is
// unchanged.
bool readSampleSeries(const std::string& path, SampleSeries& series, std::string& error);

// Reads one market's calendar: its trading days as local midnights (epoch ms), ascending. False,
// days unchanged, as readSampleSeries.
bool readTradingDays(const std::string& path, std::vector<int64_t>& days, std::string& error);

// Reads one market's trading sessions: start -> end, each in milliseconds from the local midnight
// that starts the trading day (a night session before that midnight is negative), ascending and
// not overlapping. False, sessions unchanged, as readSampleSeries.
bool readTradingSessions(const std::string& path, std::map<int64_t, int64_t>& sessions, std::string& error);

// Reads one stock's corporate actions ("dividends/600000.SH.csv"), in ascending time; two actions
// may share a date. False, records unchanged, as readSampleSeries.
bool readDividends(const std::string& path, std::vector<quoter::DividendRecord>& records, std::string& error);

// Reads one index's weights ("indexweights/SH000300.csv"): the weight of each member, keyed market
// first ("SH600000"), in percent. False, weights unchanged, as readSampleSeries.
bool readIndexWeights(const std::string& path, std::map<std::string, double>& weights, std::string& error);

// Reads one rate series ("rates/CGB10Y.csv"): each value by the day it takes effect (local
// midnight, epoch ms). False, rates unchanged, as readSampleSeries.
bool readRates(const std::string& path, std::map<int64_t, double>& rates, std::string& error);

// One value of a financial field of an instrument: the end of the period it reports, the time it
// was announced (local midnights, epoch ms) and the value.
struct SampleFinancialValue {
    int64_t reportTime;
    int64_t announceTime;
    double value;
};
// The values by (market, code, table, column), in file order.
using SampleFinancials = std::map<std::vector<std::string>, std::vector<SampleFinancialValue>>;

// Reads a financial values file. False, values unchanged, as readSampleSeries.
bool readFinancialValues(const std::string& path, SampleFinancials& values, std::string& error);
// Adds the values of the field (table, column) of the instrument as report time -> (announcement
// time, value); nothing for a field the values lack.
void financialRecordsOf(const SampleFinancials& values, const std::string& table, const std::string& column,
                        const std::string& market, const std::string& code,
                        std::map<int64_t, std::pair<int64_t, double>>& out);
// One instrument of a market's instrument list: what the quote subscriber's instrument details hold.
struct SampleInstrument {
    SampleInstrument() = default;
    SampleInstrument(std::string code, int volumeMultiple, double priceTick)
        : code(std::move(code)), volumeMultiple(volumeMultiple), priceTick(priceTick) {}

    std::string code;
    int volumeMultiple = 1;  // the board lot or contract multiple
    double priceTick = 0.0;
    std::string name;        // UTF-8
    double preClose = 0.0;
    double upStopPrice = 0.0;
    double downStopPrice = 0.0;
    int openDate = 0;        // YYYYMMDD, 0 when not given
    int expireDate = 0;
    double floatVolume = 0.0;  // floating shares
    double totalVolume = 0.0;  // total shares
    // Further values by the instrument catalogue's ids, one table per kind (text, 32-bit and
    // 64-bit integer, decimal, truth value).
    std::map<int, std::string> texts;
    std::map<int, int> ints;
    std::map<int, int64_t> longs;
    std::map<int, double> doubles;
    std::map<int, bool> bools;
};

// Reads one market's instrument list, by code. False, instruments unchanged, as readSampleSeries.
bool readInstruments(const std::string& path, std::map<std::string, SampleInstrument>& instruments,
                     std::string& error);
// A new record of the instrument's static data: market and code and every value its line holds.
std::shared_ptr<kdservice::CInstrumentDetail> instrumentDetailOf(const std::string& market,
                                                                 const SampleInstrument& instrument);

// The series key of a sample file name ("600000.SH_3001_86400000.csv"); false for a name of
// another form, or of a series other than K-lines (3001, with a bar length), ticks (3000, 0) and
// buy and sell volumes (4002, with a bar length).
bool sampleMetaOfFileName(const std::string& fileName, quoter::TSMetaInfo& meta);

// Every series of a folder's sample files (files ending in ".csv"; other files and folders are
// not looked at), every calendar of its folder "tradingdays", every instrument list of its folder
// "instruments", every session list of its folder "sessions" and its financial values file, when there is one, with one error text per file
// that could not be used.
struct SampleFolder {
    std::map<quoter::TSMetaInfo, SampleSeries> series;
    std::map<std::string, std::vector<int64_t>> tradingDays;  // by market
    std::map<std::string, std::map<std::string, SampleInstrument>> instruments;  // by market, then code
    std::map<std::string, std::map<int64_t, int64_t>> sessions;                  // by market
    SampleFinancials financials;
    std::vector<std::string> errors;
    SampleSectors sectors;  // the folder "sectors"
    std::map<std::string, std::vector<quoter::DividendRecord>> dividends;  // the folder "dividends", by "code.market"
    std::map<std::string, std::map<std::string, double>> indexWeights;  // the folder "indexweights", by index key
    std::map<std::string, std::map<int64_t, double>> rates;              // the folder "rates", by series
    std::vector<kdservice::ETFDetail> etfs;  // the folder "etfs" (SampleEtfs.h)
};
SampleFolder readSampleFolder(const std::string& folder);

}  // namespace host
