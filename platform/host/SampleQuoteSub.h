#pragma once
// The host stand-in's quote subscriber: serves the K-line and tick series, the trading days and the
// instrument details of sample files (SampleSeries.h) as the quote library would. A subscription delivers, on a thread of
// its own, the history of its series inside the request's region (the latest count bars; all for a
// count of 0 or less) in one batch (back type 0,
// historyArrived 1), then each of the series' realtime records inside the region's time range as a
// batch of one (back type 2, historyArrived 1), the first after one realtime interval and each
// next one an interval later. A series the samples lack is delivered as an empty history, with a
// warning logged.
#include "PacedDeliveries.h"
#include "SampleSeries.h"

#include "quoter/IQuoteSub.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>
#include <string>

namespace host {

class SampleQuoteSub final : public quoter::IQuoteSub {
public:
    // realtimeInterval: the pause before each realtime record of a subscription; tradingDays: the
    // calendars by market; instruments: the instrument lists by market; financials: the financial
    // values of the instruments; industries: the member codes (market first) by industry;
    // sessions: the trading sessions by market; sectors: the member codes ("600000.SH") by sector,
    // in file order.
    SampleQuoteSub(std::map<quoter::TSMetaInfo, SampleSeries> series, std::chrono::milliseconds realtimeInterval,
                   std::map<std::string, std::vector<int64_t>> tradingDays = {},
                   std::map<std::string, std::map<std::string, SampleInstrument>> instruments = {},
                   SampleFinancials financials = {},
                   std::map<std::string, std::vector<std::string>> industries = {},
                   std::map<std::string, std::map<int64_t, int64_t>> sessions = {},
                   std::map<std::string, std::vector<std::string>> sectors = {});
    // Cancels every subscription left and waits for their threads.
    ~SampleQuoteSub() override = default;
    SampleQuoteSub(const SampleQuoteSub&) = delete;
    SampleQuoteSub& operator=(const SampleQuoteSub&) = delete;

    // Starts the deliveries of the request's series (kind is not looked at); sequences count from
    // 1. -1, with an error logged and nothing delivered, for an empty request or callback. A
    // callback that throws is logged; its subscription goes on.
    int64_t subscribe(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) override;
    // The same for tick series.
    int64_t subscribeTick(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) override;
    // No callback of the subscription runs after the call returns: it waits for a callback in
    // progress, so the caller must not hold a lock that the callback takes. Called from within a
    // callback of the subscription itself, the deliveries end when that callback returns. An
    // unknown sequence is ignored.
    void unsubscribe(int kind, int64_t sequence) override;
    // Replaces out by the series' bars inside the region (history and realtime bars alike, as
    // the samples hold them all): the latest region.m_nCount of those with a time from
    // region.m_start to region.m_end (all of them for a count of 0 or less), in ascending time.
    // Empty for a series the samples lack.
    void queryData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region, quoter::QuoterRecords& out,
                   int dividendCode) override;
    // The samples hold no futures products: every code is its own main contract.
    std::string getMainContract(const std::string& market, const std::string& code) override;
    // Custom periods are one unit long.
    int getCustomPeriodCount(const std::string& periodName) override;
    // The market's calendar; empty for a market the samples have none of.
    std::vector<int64_t> getTradingDates(const std::string& market) override;
    // The last day of the market's calendar; 0 without one.
    int64_t getCurrentTradingDay(const std::string& market) override;
    // The bar times of the market's sessions for an intraday bar length: every periodMs from each
    // session's start, and the session's end for a short last bar; empty without sessions.
    std::vector<int64_t> getBarOffsets(const std::string& market, int64_t periodMs) override;
    // The sample actions of the instrument, in the file's order.
    std::vector<std::shared_ptr<quoter::DividendRecord>> getDividendRecords(const quoter::TSMetaInfo& meta) override;
    // The actions by "code.market" the subscriber serves; call before the subscriber is handed out.
    void setDividends(std::map<std::string, std::vector<quoter::DividendRecord>> dividends);
    // The sample index weights (by index key, then stock key, both market first) and rate series
    // (by series, each value by the day it takes effect) the subscriber serves; call before the
    // subscriber is handed out.
    void setIndexWeights(std::map<std::string, std::map<std::string, double>> weights);
    void setRates(std::map<std::string, std::map<int64_t, double>> rates);
    // The stock's sample weight in the index (flag is not looked at: the samples hold the current
    // weights only); 0.0 for a stock or index the samples lack.
    double getIndexWeight(const std::string& index, const std::string& stock, int flag) override;
    // The series' value of the latest day at or before time; 0.0 before its first day or for a
    // series the samples lack.
    double getRateAt(const std::string& series, int64_t time) override;
    // The sample values of the field, as (announcement time, value) in ascending announcement time,
    // and by report time; empty for a field the samples lack.
    void queryFinancialSeries(const std::string& table, const std::string& column, int flag, const std::string& market,
                              const std::string& code, std::vector<std::pair<int64_t, double>>& out) override;
    void queryFinancialRecords(const std::string& table, const std::string& column, int flag, const std::string& market,
                               const std::string& code, std::map<int64_t, std::pair<int64_t, double>>& out) override;
    // A new record of the instrument (market and code and every value its line holds) on each
    // call; empty for one the samples do not list.
    std::shared_ptr<kdservice::CInstrumentDetail> getInstrumentDetail(const std::string& market,
                                                                      const std::string& code) override;
    // The sample industries.
    std::map<std::string, std::vector<std::string>> getIndustryStocks() override { return m_industries; }
    // The codes of the market's instrument list, ascending.
    std::vector<std::string> getInstrumentCodes(const std::string& market) override;
    // The first market, in market order, whose instrument list holds the code; empty for none.
    std::string findMarketOfCode(const std::string& code) override;
    // The sample sector's members, in file order (the set form ascending); the samples keep no
    // history of memberships, so every time gives today's members.
    void getSectorStocks(const std::string& sector, std::vector<std::string>& out, int flag) override;
    void getSectorStocksAt(const std::string& sector, std::set<std::string>& out, int64_t time) override;
    // The last record of the instrument's tick series (kind 3000), realtime or not; empty for an
    // instrument without one.
    std::shared_ptr<quoter::QuoterAllData> getLatestQuote(const std::string& market, const std::string& code) override;

    // The last record of each requested tick series (realtime ticks included, as queryData
    // answers them), under "code.market", by market and then code ascending; a market asked for
    // whole gives every tick series of the market. Codes without a tick series are left out.
    void getFullTickData(const std::map<std::string, std::set<std::string>>& markets,
                         std::vector<std::pair<std::string, std::shared_ptr<quoter::QuoterAllData>>>& ticks) override;
    // The sessions of the instrument's market (the samples have no instrument of its own hours).
    std::vector<std::pair<int64_t, int64_t>> getOpenCloseTimes(const std::string& market,
                                                               const std::string& code) override;

    // The instrument's last price in the run: the close (a tick's last price) of its record
    // delivered last by any subscription, taken before its callback runs; before any was, where
    // the samples' history ends: the close of the last history bar of its daily series, else the
    // last price of its last history tick. 0 for an instrument without either. Any thread.
    double lastPrice(const std::string& market, const std::string& code) const;

    // The subscriptions made and not yet cancelled (delivered to the end or not).
    size_t subscriptionCount() const;
    // The subscriptions made so far, cancelled or not.
    int64_t subscriptionsMade() const { return m_deliveries.startedCount(); }
    // Waits until every subscription has delivered all its records; false when the limit passes first.
    bool waitUntilDelivered(std::chrono::milliseconds limit) const;

private:
    // The last delivered closes by market and code, shared with the deliveries.
    struct DeliveredCloses {
        mutable std::mutex lock;  // closes
        std::map<std::pair<std::string, std::string>, double> closes;
        void note(const quoter::TSMetaInfo& meta, const quoter::QuoterRecords& records);
    };

    const std::map<quoter::TSMetaInfo, SampleSeries> m_series;  // never changed after construction
    const std::map<std::string, std::vector<int64_t>> m_tradingDays;
    const std::map<std::string, std::map<std::string, SampleInstrument>> m_instruments;
    const SampleFinancials m_financials;
    const std::map<std::string, std::vector<std::string>> m_industries;
    const std::map<std::string, std::map<int64_t, int64_t>> m_sessions;
    const std::map<std::string, std::vector<std::string>> m_sectors;
    std::map<std::string, std::vector<quoter::DividendRecord>> m_dividends;  // by "code.market"
    std::map<std::string, std::map<std::string, double>> m_indexWeights;
    std::map<std::string, std::map<int64_t, double>> m_rates;
    const std::chrono::milliseconds m_realtimeInterval;
    const std::shared_ptr<DeliveredCloses> m_closes = std::make_shared<DeliveredCloses>();
    PacedDeliveries m_deliveries;
};

}  // namespace host
