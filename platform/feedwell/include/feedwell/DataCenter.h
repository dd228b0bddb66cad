#pragma once
// The data-source library's data centre, se::DataCenter::instance(): shareholder, capital, factor
// and static reference data, read from the JSON files of a folder the host names (the format is in
// runtime/samples/README.md), and the bars and trading days of the process's quote source. Until
// the host loads a folder those data are empty; without a quote source bars and trading days are.
// Any thread, under the centre's lock.
#include "feedwell/ETFDetail.h"
#include "feedwell/QuoteSubscriber.h"
#include "quoter/QuoterBase.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TSMetaInfo.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace se {

class DataCenter {
public:
    // Report period (epoch ms) -> rows of seven texts each.
    using Top10Periods = std::vector<std::pair<int64_t, std::vector<std::vector<std::string>>>>;
    // Report time (epoch ms) -> one row of six texts.
    using HolderReports = std::vector<std::pair<int64_t, std::vector<std::string>>>;
    using StaticRows = std::vector<std::vector<std::string>>;
    struct Data;  // what the files hold

    static DataCenter& instance();
    virtual ~DataCenter() = default;

    // Replaces the reference data by the files of the folder; a missing file holds nothing, and a
    // file that cannot be used adds an error text (its data stay empty).
    void loadFolder(const std::string& folder, std::vector<std::string>& errors);

    // The top-ten holders of the stock for the selector, by report period in file order.
    void getTop10ShareHolder(const std::string& market, const std::string& code, std::string selector,
                             const std::string& extra, Top10Periods& periods);
    // The holder counts of the stock, by report in file order.
    void getHolderNumber(const std::string& market, const std::string& code, const std::string& extra,
                         HolderReports& reports);
    // The process's quote source; empty while there is none.
    std::shared_ptr<QuoteSubscriber> getQuoteSubscriber();
    // Appends the bars of the series inside the region, from the quote source.
    virtual void queryHistoryBars(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region, int dividendCode,
                                  quoter::QuoterRecords& out);
    // Fills time -> value of the financial field of the stock (the capital structure's
    // "circulating_capital" is the one the samples hold).
    virtual void queryFinancialField(const std::string& table, const std::string& field, int flag,
                                     const std::string& market, const std::string& code,
                                     std::map<int64_t, double>& out);
    // The market's trading days (epoch ms, ascending), from the quote source.
    virtual void getMarketTradingDates(std::vector<int64_t>& out, const std::string& market);
    // The last time the market's reference data reach (epoch ms); 0 when unknown.
    virtual int64_t getDataHorizon(const std::string& market);
    // Appends one list per stock and field (stock-major, in the given orders): the field's values
    // at the dates, NaN where none is held. A non-empty cache key is remembered as the last one.
    void getFactorData(const std::list<std::pair<std::string, std::string>>& stocks, const std::set<std::string>& tables,
                       const std::list<std::string>& fields, const std::list<int64_t>& dates,
                       const std::string& cacheKey, std::vector<std::list<double>>& out);
    // The cache key of the last getFactorData call (also an empty one).
    std::string lastFactorCacheKey() const;
    // Appends the rows of the static data set named key for the code.
    void getHistoryStaticData(const std::string& key, const std::string& code, StaticRows& rows);
    // The creation and redemption lists of every ETF of the reference data.
    std::vector<boost::shared_ptr<kdservice::ETFDetail>> getETFDetailStockList();
    // Appends "code.MARKET" of each expired contract of the market downloaded so far.
    void getHistoryContractsList(const std::string& market, std::vector<std::string>& list);

private:
    mutable std::mutex m_lock;
    std::shared_ptr<const Data> m_data;
    std::string m_lastFactorCacheKey;
};

}  // namespace se

namespace kolm {

// The market codes the data source knows.
std::set<std::string> getMarkets();
// The data centre's static rows of the data set key for the code.
void getHistoryStaticData(const std::string& key, const std::string& code, se::DataCenter::StaticRows& rows);

}  // namespace kolm
