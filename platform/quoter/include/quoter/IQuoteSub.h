#pragma once
// The quote subscriber: the host's access to the quote library's series and reference data. The
// host implements it and hands it to each strategy; every operation may be called from any thread.
// The operations with a body are those a subscriber may leave out: the body answers as a
// subscriber that holds no series.
#include "quoter/DividendRecord.h"
#include "quoter/QuoterAllData.h"
#include "quoter/QuoterBase.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TSMRequest.h"
#include "quoter/TSMetaInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kdservice {
class CInstrumentDetail;
}

namespace quoter {

class IQuoteSub {
public:
    // (historyArrived, dataBackType, records): historyArrived is non-zero once the requested
    // history has been delivered; back type 0 history, 1 update, 2 realtime, 3 supplement.
    using DataCallback = std::function<void(int, int, const QuoterRecords&)>;

    virtual ~IQuoteSub() = default;

    // Delivers the history of the request's series and then its updates to the callback, on the
    // subscriber's own threads. The sequence is at least 1 when the subscription was made,
    // negative when it was refused.
    virtual int64_t subscribe(int /*kind*/, std::shared_ptr<TSMRequest> /*request*/, DataCallback /*callback*/) {
        return -1;
    }
    // Cancels a subscription; no callback of it runs after the call returns.
    virtual void unsubscribe(int /*kind*/, int64_t /*sequence*/) {}
    // The stored records of the series inside the region (at most its count, the latest ones), in
    // ascending time.
    virtual void queryData(const TSMetaInfo& /*meta*/, const TRegionInfo& /*region*/, QuoterRecords& /*out*/,
                           int /*dividendCode*/) {}
    // The cached records of the series inside the region, adjusted by the dividend type: the read
    // of queryData, under the name the quote server asks it by.
    void getCacheData(const TSMetaInfo& meta, const TRegionInfo& region, QuoterRecords& out, int dividendCode) {
        queryData(meta, region, out, dividendCode);
    }
    // Appends (code "." market, latest tick) for each requested instrument the subscriber has a
    // tick of: markets maps a market to its codes, an empty set standing for every instrument of
    // the market.
    virtual void getFullTickData(const std::map<std::string, std::set<std::string>>& /*markets*/,
                                 std::vector<std::pair<std::string, std::shared_ptr<QuoterAllData>>>& /*ticks*/) {}
    // The trading sessions of an instrument as (start, end) pairs in ascending start; empty when
    // the subscriber has no sessions of its market.
    virtual std::vector<std::pair<int64_t, int64_t>> getOpenCloseTimes(const std::string& /*market*/,
                                                                       const std::string& /*code*/) {
        return {};
    }
    // The static data of an instrument; empty when the subscriber does not know it.
    virtual std::shared_ptr<kdservice::CInstrumentDetail> getInstrumentDetail(const std::string& /*market*/,
                                                                              const std::string& /*code*/) {
        return {};
    }
    // The latest tick of (market, code); empty when the subscriber has none.
    virtual std::shared_ptr<QuoterAllData> getLatestQuote(const std::string& /*market*/,
                                                          const std::string& /*code*/) {
        return {};
    }
    // The codes of the market's instruments the subscriber knows, ascending; empty for a market it
    // lists none of.
    virtual std::vector<std::string> getInstrumentCodes(const std::string& /*market*/) { return {}; }
    // The code under which the series of (market, code) is kept and requested.
    virtual std::string normalizeCode(const std::string& /*market*/, const std::string& code) { return code; }

    // The market's trading days as local midnights (epoch ms), ascending; empty for a market the
    // subscriber has no calendar of.
    virtual std::vector<int64_t> getTradingDates(const std::string& /*market*/) { return {}; }
    // The market's current trading day, its local midnight (epoch ms); 0 without a calendar.
    virtual int64_t getCurrentTradingDay(const std::string& /*market*/) { return 0; }
    // The time offsets (ms after the trading day's local midnight) of the bars of one intraday bar
    // length over the market's trading sessions, ascending; empty when the sessions are unknown.
    virtual std::vector<int64_t> getBarOffsets(const std::string& /*market*/, int64_t /*periodMs*/) { return {}; }
    // The corporate actions of the series' instrument (market and code of meta), ascending by time;
    // empty when the subscriber knows none.
    virtual std::vector<std::shared_ptr<DividendRecord>> getDividendRecords(const TSMetaInfo& /*meta*/) { return {}; }
    // The industries: industry name -> its member codes, market first ("SH600000"); empty when the
    // subscriber knows none.
    virtual std::map<std::string, std::vector<std::string>> getIndustryStocks() { return {}; }
    // The values of one financial field (table, column) of an instrument in ascending time, each
    // with the time it was announced. flag 0 asks for every value.
    virtual void queryFinancialSeries(const std::string& /*table*/, const std::string& /*column*/, int /*flag*/,
                                      const std::string& /*market*/, const std::string& /*code*/,
                                      std::vector<std::pair<int64_t, double>>& /*out*/) {}
    // The same by report period: the end of the period reported -> (announcement time, value).
    virtual void queryFinancialRecords(const std::string& /*table*/, const std::string& /*column*/, int /*flag*/,
                                       const std::string& /*market*/, const std::string& /*code*/,
                                       std::map<int64_t, std::pair<int64_t, double>>& /*out*/) {}
    // As subscribe, for tick series (metaId 3000).
    virtual int64_t subscribeTick(int /*kind*/, std::shared_ptr<TSMRequest> /*request*/, DataCallback /*callback*/) {
        return -1;
    }

    // The market that holds a bare instrument code ("600000" -> "SH"); empty when none does.
    virtual std::string findMarketOfCode(const std::string& /*code*/) { return {}; }
    // The value of a rate series ("CGB10Y", the ten-year government bond yield) in force at time
    // (epoch ms); 0.0 for a series or time the subscriber has no value of.
    virtual double getRateAt(const std::string& /*series*/, int64_t /*time*/) { return 0.0; }
    // Appends the current members of a sector ("code.market") in the subscriber's order; flag 0
    // asks for every member.
    virtual void getSectorStocks(const std::string& /*sector*/, std::vector<std::string>& /*out*/, int /*flag*/) {}
    // Adds the members of a sector at time (epoch ms; 0 for the current members).
    virtual void getSectorStocksAt(const std::string& /*sector*/, std::set<std::string>& /*out*/, int64_t /*time*/) {}
    // The weight of a stock in an index, both keyed market first ("SH000300", "SH600000"); 0.0
    // when the stock is no member. flag 0 asks for the current weights.
    virtual double getIndexWeight(const std::string& /*index*/, const std::string& /*stock*/, int /*flag*/) {
        return 0.0;
    }

    // The quote server's names for three of the reads above: whether the subscriber knows the
    // instrument (a non-empty handle), the corporate actions of the series' instrument and a
    // financial field by report period.
    std::shared_ptr<kdservice::CInstrumentDetail> findStock(const std::string& market, const std::string& code) {
        return getInstrumentDetail(market, code);
    }
    std::vector<std::shared_ptr<DividendRecord>> getDividendFactors(const TSMetaInfo& meta) {
        return getDividendRecords(meta);
    }
    void getFinanceData(const std::string& table, const std::string& column, int flag, const std::string& market,
                        const std::string& code, std::map<int64_t, std::pair<int64_t, double>>& out) {
        queryFinancialRecords(table, column, flag, market, code, out);
    }
    // The quote server's names for the sector members, the industries and the market of a bare
    // code. Sector members come as the code followed by its market, without a dot ("600000SH");
    // allMembers asks for every member.
    void getSectorMembers(const std::string& sector, std::vector<std::string>& out, bool allMembers) {
        std::vector<std::string> members;
        getSectorStocks(sector, members, allMembers ? 0 : 1);
        for (const std::string& member : members) {
            const size_t dot = member.rfind('.');
            out.push_back(dot == std::string::npos ? member : member.substr(0, dot) + member.substr(dot + 1));
        }
    }
    void getIndustries(std::map<std::string, std::vector<std::string>>& out) { out = getIndustryStocks(); }
    std::string getMarketByCode(const std::string& code) { return findMarketOfCode(code); }

    // The exchange's top-list records of an instrument by record time (epoch ms, ascending), each a
    // row of texts: header fields at 1 and 3 to 7, then ten groups of six texts from 8 on (buyer
    // and seller of places 1 to 5 in turn). Empty when the subscriber has none.
    virtual void getTopListRecords(const std::string& /*market*/, const std::string& /*code*/,
                                   std::map<int64_t, std::vector<std::string>>& /*out*/) {}

    // The code of the main contract of a futures product (market and code of the product or of
    // any of its contracts).
    virtual std::string getMainContract(const std::string& market, const std::string& code) = 0;

    // The multiplier of a custom period name ("mt", "mm", "mh", "md"): "mm" with 5 means bars of
    // five minutes.
    virtual int getCustomPeriodCount(const std::string& periodName) = 0;

    // The latest time (epoch ms) the market's quotes have reached; 0 when unknown.
    virtual int64_t getLastMarketTime(const std::string& /*market*/) { return 0; }
};

}  // namespace quoter
