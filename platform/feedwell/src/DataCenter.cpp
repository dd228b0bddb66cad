/*
 * Answers data queries from two kinds of place: a snapshot read from a folder of JSON files, and
 * the process's quote source, reference data and sector data behind the kolm functions. loadFolder
 * parses the files into a new Data without the lock and then swaps it in under m_lock. The getters
 * that read the snapshot hold m_lock while they search and copy, and find nothing before the first
 * load. Lookups by stock build the key as code, dot, market, which is how the files must name a
 * stock.
 */
#include "feedwell/DataCenter.h"

#include "bson/BSONObjIterator.h"
#include "bson/Json.h"
#include "feedwell/QuoteSource.h"
#include "feedwell/ReferenceData.h"
#include "feedwell/SectorData.h"
#include "corerecs/InstrumentDetail.h"
#include "utils/DateTime.h"
#include "utils/FileHelper.h"

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace se {

// Everything the files hold; a load replaces it whole.
struct DataCenter::Data {
    // stock ("600000.SH") -> selector -> periods
    std::map<std::string, std::map<std::string, Top10Periods>> holders;
    // The reports keep the order of the file, and two of the same time both stay.
    std::map<std::string, HolderReports> holderNumbers;                       // stock -> reports
    std::map<std::string, std::map<int64_t, double>> capital;                 // stock -> time -> capital
    // Table and field are joined into one key so that getFactorData finds a series set with a
    // single lookup per table it tries.
    std::map<std::string, std::map<std::string, std::map<int64_t, double>>> factors;  // "TABLE.field" -> stock
    std::map<std::string, int64_t> horizons;                                  // market -> time
    std::map<std::string, std::map<std::string, StaticRows>> staticRows;      // key -> code -> rows
};

namespace {

// The one table and field that queryFinancialField answers, from capital.json.
const char* const kCapitalTable = "CAPITALSTRUCTURE";
const char* const kCapitalField = "circulating_capital";

// The members of a JSON object in file order; a value of another kind raises what names it.
std::vector<bson::BSONElement> members(const bson::BSONElement& element, const std::string& what) {
    // The kind is checked before the value is used, here and in the helpers below, so a malformed
    // file ends in an exception whose text names the part at fault. That exception is what makes
    // readFolder drop the file's contents.
    if (element.type() != bson::Object) throw std::runtime_error(what + " must be an object");
    std::vector<bson::BSONElement> out;
    for (bson::BSONObjIterator it(element.Obj()); it.more();) out.push_back(it.next());
    return out;
}
std::vector<bson::BSONElement> items(const bson::BSONElement& element, const std::string& what) {
    if (element.type() != bson::Array) throw std::runtime_error(what + " must be a list");
    return element.Array();
}
std::string text(const bson::BSONElement& element, const std::string& what) {
    // A bare number is refused too: a row entry must be written "12", since 12 fails the whole
    // file.
    if (element.type() != bson::String) throw std::runtime_error(what + " must be a text");
    return element.String();
}
double number(const bson::BSONElement& element, const std::string& what) {
    // Any numeric kind of the JSON is accepted and comes back as a double.
    if (!element.isNumber()) throw std::runtime_error(what + " must be a number");
    return element.numberDouble();
}
int64_t dateOf(const std::string& date, const std::string& what) {
    // A negative result counts as an unreadable date and raises, so a bad date never becomes a key
    // in the maps.
    const int64_t ms = utils::timeToMilliseconds(date);
    if (ms < 0) throw std::runtime_error(what + " must be a date YYYYMMDD, not \"" + date + "\"");
    return ms;
}
std::vector<std::string> texts(const bson::BSONElement& element, const std::string& what) {
    std::vector<std::string> out;
    for (const auto& item : items(element, what)) out.push_back(text(item, what + " entry"));
    return out;
}
std::map<int64_t, double> dateValues(const bson::BSONElement& element, const std::string& what) {
    std::map<int64_t, double> out;
    // The member names are the dates. If two names give the same time, the later one in the file
    // wins.
    for (const auto& entry : members(element, what)) out[dateOf(entry.fieldName(), what)] = number(entry, what);
    return out;
}

// Reads the file's one JSON object into data; a file that is not there holds nothing.
template <class Read>
void readFile(const std::filesystem::path& path, std::vector<std::string>& errors, Read read) {
    // With an error code the existence test does not throw. A path that cannot be examined is
    // therefore treated like a missing file, with no error reported.
    std::error_code absent;
    if (!std::filesystem::exists(path, absent)) return;
    std::string content;
    if (!utils::FileHelper::open(path.string(), content)) {
        // Nothing has reached data yet, so reporting is enough and no exception is needed for a
        // rollback.
        errors.push_back(path.string() + ": cannot be read");
        return;
    }
    try {
        const bson::BSONObj document = bson::fromjson(content);
        // Each top-level member goes to the reader as it comes, so a later bad member can leave
        // earlier ones already stored. The caller has to undo them.
        for (bson::BSONObjIterator it(document); it.more();) read(it.next());
    } catch (const std::exception& e) {
        // The message is recorded here, where the path is known, and the exception goes on only to
        // tell load to roll back.
        errors.push_back(path.string() + ": " + e.what());
        throw;
    }
}

// Returns a snapshot even when files failed. Those files contribute nothing, and errors holds one
// line for each.
std::shared_ptr<DataCenter::Data> readFolder(const std::filesystem::path& folder, std::vector<std::string>& errors) {
    auto data = std::make_shared<DataCenter::Data>();
    // Each file loads whole or not at all.
    const auto load = [&](const char* name, auto read) {
        // The copy holds what the earlier files gave. If factors.json is broken halfway, its
        // partial values go, the holders, holder counts and capital already read stay, and
        // horizon.json and static.json are still loaded.
        auto before = *data;
        try {
            // The error text is already in errors when an exception arrives, so the handler only
            // has to restore the copy.
            readFile(folder / name, errors, read);
        } catch (const std::exception&) {
            *data = std::move(before);
        }
    };
    load("holders.json", [&](const bson::BSONElement& stock) {
        for (const auto& selector : members(stock, "a stock's holders")) {
            // The entry is made before its periods are read, so a selector with an empty list
            // exists and simply yields no periods.
            DataCenter::Top10Periods& periods = data->holders[stock.fieldName()][selector.fieldName()];
            for (const auto& period : items(selector, "a selector's periods")) {
                const bson::BSONObj fields = period.Obj();
                std::vector<std::vector<std::string>> rows;
                for (const auto& row : items(fields.getField("rows"), "a period's rows"))
                    rows.push_back(texts(row, "a holder row"));
                // A period is stored only after all its rows have been read, as a pair of its time
                // and the rows, in file order.
                periods.emplace_back(dateOf(text(fields.getField("period"), "a period"), "a period"), std::move(rows));
            }
        }
    });
    load("holdernumbers.json", [&](const bson::BSONElement& stock) {
        for (const auto& report : items(stock, "a stock's holder counts")) {
            const bson::BSONObj fields = report.Obj();
            // The row is kept as texts. Its length and columns are not checked here.
            data->holderNumbers[stock.fieldName()].emplace_back(dateOf(text(fields.getField("time"), "a time"), "a time"),
                                                                 texts(fields.getField("row"), "a holder-count row"));
        }
    });
    load("capital.json", [&](const bson::BSONElement& stock) {
        // This assigns where the holder lists append: a stock named twice in the file keeps only
        // its last set of values.
        data->capital[stock.fieldName()] = dateValues(stock, "a stock's capital");
    });
    load("factors.json", [&](const bson::BSONElement& table) {
        // The file nests table, field, stock and date. {"T": {"f": {"600000.SH": {"20240102":
        // 1.5}}}} is stored under "T.f", then "600000.SH", then the time of 20240102, with the
        // value 1.5.
        for (const auto& field : members(table, "a factor table"))
            for (const auto& stock : members(field, "a factor field"))
                data->factors[std::string(table.fieldName()) + "." + field.fieldName()][stock.fieldName()] =
                    dateValues(stock, "a stock's factor values");
    });
    load("horizon.json", [&](const bson::BSONElement& market) {
        data->horizons[market.fieldName()] = dateOf(text(market, "a horizon"), "a horizon");
    });
    load("static.json", [&](const bson::BSONElement& key) {
        for (const auto& code : members(key, "a static data set"))
            for (const auto& row : items(code, "a code's static rows"))
                data->staticRows[key.fieldName()][code.fieldName()].push_back(texts(row, "a static row"));
    });
    return data;
}

}  // namespace

// The first call builds the object, and the language makes concurrent first calls wait for it.
DataCenter& DataCenter::instance() {
    static auto* center = new DataCenter();  // never destroyed: strategies may ask during exit
    return *center;
}

// Files are read before the lock is taken, so getters go on answering from the old snapshot
// meanwhile. The new one replaces it even if errors were added: a file that failed this time
// leaves its part empty and does not keep the values of the previous load.
void DataCenter::loadFolder(const std::string& folder, std::vector<std::string>& errors) {
    std::shared_ptr<const Data> data = readFolder(folder, errors);
    std::lock_guard<std::mutex> lock(m_lock);
    m_data = std::move(data);
}

// Appends the periods stored for the selector, so what periods already holds stays. An unknown
// stock or selector adds nothing. The unnamed text parameter has no effect on the answer.
void DataCenter::getTop10ShareHolder(const std::string& market, const std::string& code, std::string selector,
                                     const std::string&, Top10Periods& periods) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_data) return;
    const auto stock = m_data->holders.find(code + "." + market);
    if (stock == m_data->holders.end()) return;
    const auto found = stock->second.find(selector);
    if (found != stock->second.end()) periods.insert(periods.end(), found->second.begin(), found->second.end());
}

// Appends every report of the stock, whatever the unnamed parameter says.
void DataCenter::getHolderNumber(const std::string& market, const std::string& code, const std::string&,
                                 HolderReports& reports) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_data) return;
    const auto found = m_data->holderNumbers.find(code + "." + market);
    if (found != m_data->holderNumbers.end()) reports.insert(reports.end(), found->second.begin(), found->second.end());
}

// Wraps the current source in a new object on each call. The wrapper calls its source without a
// test, so none is made when there is no source and callers must check for null. A wrapper keeps
// its source even if the host sets another one later.
std::shared_ptr<QuoteSubscriber> DataCenter::getQuoteSubscriber() {
    std::shared_ptr<quoter::IQuoteSub> source = kolm::getQuoteSubscriber();
    return source ? std::make_shared<QuoteSubscriber>(std::move(source)) : nullptr;
}

void DataCenter::queryHistoryBars(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region, int dividendCode,
                                  quoter::QuoterRecords& out) {
    // m_lock is not taken here, so a slow query at the source does not hold up the snapshot's
    // getters. Without a source out is left alone.
    if (const auto quotes = getQuoteSubscriber()) quotes->queryData(meta, region, out, dividendCode);
}

void DataCenter::queryFinancialField(const std::string& table, const std::string& field, int,
                                     const std::string& market, const std::string& code,
                                     std::map<int64_t, double>& out) {
    if (table != kCapitalTable || field != kCapitalField) return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_data) return;
    const auto found = m_data->capital.find(code + "." + market);
    // Inserting into the map keeps a value that out already has for the same time.
    if (found != m_data->capital.end()) out.insert(found->second.begin(), found->second.end());
}

void DataCenter::getMarketTradingDates(std::vector<int64_t>& out, const std::string& market) {
    // The dates replace what out held, unlike the appending getters. Without a source the old
    // contents remain.
    if (const auto quotes = getQuoteSubscriber()) out = quotes->getTradingDates(market);
}

// The answer is 0 both before a load and for a market the file does not name, so callers cannot
// tell the two apart.
int64_t DataCenter::getDataHorizon(const std::string& market) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_data) return 0;
    const auto found = m_data->horizons.find(market);
    return found == m_data->horizons.end() ? 0 : found->second;
}

// Appends one list per stock and field, with the fields of the first stock first. With 2 stocks
// and 3 fields, 6 lists are added, and the second stock's first field is the fourth of them. Each
// list has exactly one value per date, in the order of dates.
void DataCenter::getFactorData(const std::list<std::pair<std::string, std::string>>& stocks,
                               const std::set<std::string>& tables, const std::list<std::string>& fields,
                               const std::list<int64_t>& dates, const std::string& cacheKey,
                               std::vector<std::list<double>>& out) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The key does not influence the values. It is only remembered for lastFactorCacheKey, even
    // when nothing is loaded.
    m_lastFactorCacheKey = cacheKey;
    for (const auto& stock : stocks) {
        const std::string stockKey = stock.first + "." + stock.second;
        for (const std::string& field : fields) {
            std::list<double> values;
            for (const int64_t date : dates) {
                // NaN stands for a value that was not found, which keeps the position in the list
                // matched to its date. Callers must test with isnan, because NaN equals nothing.
                double value = std::numeric_limits<double>::quiet_NaN();
                // A field is looked for in each asked table, the first that has the stock's value wins.
                for (const std::string& table : tables) {
                    // Without a snapshot each value stays NaN, so the shape of the result is the
                    // same as with one.
                    if (!m_data) break;
                    const auto factor = m_data->factors.find(table + "." + field);
                    if (factor == m_data->factors.end()) continue;
                    const auto series = factor->second.find(stockKey);
                    if (series == factor->second.end()) continue;
                    // Only the exact time matches, and an earlier value is not carried forward. If
                    // this table lacks the date, the next is tried; the set gives tables in name
                    // order, whatever order the caller added them in.
                    const auto at = series->second.find(date);
                    if (at == series->second.end()) continue;
                    value = at->second;
                    break;
                }
                values.push_back(value);
            }
            out.push_back(std::move(values));
        }
    }
}

std::string DataCenter::lastFactorCacheKey() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastFactorCacheKey;
}

// Appends the rows stored under both the data set's key and the code, and adds nothing if either
// is unknown.
void DataCenter::getHistoryStaticData(const std::string& key, const std::string& code, StaticRows& rows) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_data) return;
    const auto set = m_data->staticRows.find(key);
    if (set == m_data->staticRows.end()) return;
    const auto found = set->second.find(code);
    if (found != set->second.end()) rows.insert(rows.end(), found->second.begin(), found->second.end());
}

std::vector<boost::shared_ptr<kdservice::ETFDetail>> DataCenter::getETFDetailStockList() {
    return kolm::getETFDetailStockList();
}

void DataCenter::getHistoryContractsList(const std::string& market, std::vector<std::string>& list) {
    kolm::InstrumentList contracts;
    kolm::getAllHistoryContractsList(contracts);
    // The list covers all markets, so it is filtered here and null entries are skipped. Names are
    // appended as instrument, dot, market.
    for (const auto& contract : contracts)
        if (contract && contract->ExchangeID == market) list.push_back(contract->InstrumentID + "." + market);
}

}  // namespace se

namespace kolm {

// Being a set, the result is ordered by name, from "BJ" to "ZF", and not as written here.
std::set<std::string> getMarkets() {
    return {"SH", "SZ", "BJ", "SHO", "SZO", "IF", "SF", "DF", "ZF", "GF", "INE", "HK"};
}

// Reads the shared DataCenter, so it appends to rows and sees whatever folder was loaded last.
void getHistoryStaticData(const std::string& key, const std::string& code, se::DataCenter::StaticRows& rows) {
    se::DataCenter::instance().getHistoryStaticData(key, code, rows);
}

}  // namespace kolm
