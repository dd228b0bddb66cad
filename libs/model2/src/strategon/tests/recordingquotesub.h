#pragma once
// The quote subscriber the engine tests share: it records subscriptions (series and tick ones) and
// cancellations and lets the test deliver data through the callback it was given. A test can hold
// subscribe calls until it releases them, answer each subscribe call at once (as a source with the
// history at hand does), refuse them, and give stored series, code mappings, trading days,
// financial values, the instruments it knows and their latest quotes.
#include "corerecs/InstrumentDetail.h"
#include "quoter/IQuoteSub.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class RecordingQuoteSub : public quoter::IQuoteSub {
public:
    struct Subscription {
        std::shared_ptr<quoter::TSMRequest> request;
        DataCallback callback;
        int64_t seq;
        int kind;   // the integer the caller passed
        bool tick;  // made through subscribeTick
    };

    // Sequences count from 7000 in subscription order, unless the test refuses with one of its own.
    int64_t subscribe(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) override;
    int64_t subscribeTick(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) override;
    void unsubscribe(int kind, int64_t seq) override;
    // The stored records of the series inside the region's time range, the latest count of them
    // for a positive count.
    void queryData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region, quoter::QuoterRecords& out,
                   int dividendCode) override;
    std::string normalizeCode(const std::string& market, const std::string& code) override;
    std::string getMainContract(const std::string&, const std::string& code) override { return code; }
    int getCustomPeriodCount(const std::string&) override { return 1; }
    std::vector<int64_t> getTradingDates(const std::string& market) override;
    // The day the test set for the market, else the last of its trading days; 0 without either.
    int64_t getCurrentTradingDay(const std::string& market) override;
    // The offsets the test gave for (market, period); empty for any other.
    std::vector<int64_t> getBarOffsets(const std::string& market, int64_t periodMs) override;
    // The actions the test stored for the instrument of meta, in the order given.
    std::vector<std::shared_ptr<quoter::DividendRecord>> getDividendRecords(const quoter::TSMetaInfo& meta) override;
    // The financial pairs stored for (table, column, market, code); the records form keys each
    // pair by its time.
    void queryFinancialSeries(const std::string& table, const std::string& column, int flag, const std::string& market,
                              const std::string& code, std::vector<std::pair<int64_t, double>>& out) override;
    void queryFinancialRecords(const std::string& table, const std::string& column, int flag, const std::string& market,
                               const std::string& code, std::map<int64_t, std::pair<int64_t, double>>& out) override;
    // A record with market and code for an instrument the test made known; empty for any other.
    // A copy of the record the test gave, for one given that way.
    std::shared_ptr<kdservice::CInstrumentDetail> getInstrumentDetail(const std::string& market,
                                                                      const std::string& code) override;
    // The codes of the market's known instruments, ascending.
    std::vector<std::string> getInstrumentCodes(const std::string& market) override;
    // The quote the test stored for (market, code); empty for any other.
    std::shared_ptr<quoter::QuoterAllData> getLatestQuote(const std::string& market, const std::string& code) override;
    // The market the test placed the code in; empty for any other code.
    std::string findMarketOfCode(const std::string& code) override;
    // The rate the test stored for the series (at every time); 0.0 for any other.
    double getRateAt(const std::string& series, int64_t time) override;
    // The members the test stored for the sector, in the order given (the set form ascending).
    void getSectorStocks(const std::string& sector, std::vector<std::string>& out, int flag) override;
    void getSectorStocksAt(const std::string& sector, std::set<std::string>& out, int64_t time) override;
    // The weight the test stored for (index key, stock key); 0.0 for any other.
    double getIndexWeight(const std::string& index, const std::string& stock, int flag) override;
    std::map<std::string, std::vector<std::string>> getIndustryStocks() override;
    // The top-list records the test stored for (market, code); none for any other.
    void getTopListRecords(const std::string& market, const std::string& code,
                           std::map<int64_t, std::vector<std::string>>& out) override;

    // Set up before the engine calls in.
    void hold();
    void answerWith(std::function<void(const DataCallback&)> answer);
    void refuseWith(int64_t seq);  // every later subscribe call returns seq and keeps nothing
    void stopRefusing();
    void store(const quoter::TSMetaInfo& meta, quoter::QuoterRecords records);
    void mapCode(const std::string& from, const std::string& to);
    void setTradingDates(const std::string& market, std::vector<int64_t> days);
    void storeFinancial(const std::string& table, const std::string& column, const std::string& market,
                        const std::string& code, std::vector<std::pair<int64_t, double>> pairs);
    size_t financialQueryCount();
    void knowInstrument(const std::string& market, const std::string& code);
    // The instrument of the record's ExchangeID and InstrumentID, answered with copies of it.
    void knowInstrument(const kdservice::CInstrumentDetail& record);
    void storeLatestQuote(const std::string& market, const std::string& code, std::shared_ptr<quoter::QuoterAllData> tick);
    void placeCode(const std::string& code, const std::string& market);
    void storeRate(const std::string& series, double rate);
    void storeSector(const std::string& sector, std::vector<std::string> members);
    void storeIndexWeight(const std::string& index, const std::string& stock, double weight);
    void setCurrentTradingDay(const std::string& market, int64_t day);
    void storeIndustry(const std::string& industry, std::vector<std::string> members);
    void storeTopList(const std::string& market, const std::string& code,
                      std::map<int64_t, std::vector<std::string>> records);

    // Every later subscribe call is answered at once with the stored records of its series as one
    // history batch (back type 0), as a host's quote source delivers a series' history.
    void answerWithStored();
    void setBarOffsets(const std::string& market, int64_t periodMs, std::vector<int64_t> offsets);
    void storeDividends(const std::string& market, const std::string& code,
                        std::vector<std::shared_ptr<quoter::DividendRecord>> records);

    // Delivers the records as one realtime batch (back type 2, history in) through every
    // subscription of the series, as the source sends what arrives after the history.
    void deliverRealtime(const quoter::TSMetaInfo& meta, const quoter::QuoterRecords& records);

    void release();
    // Wait (up to 10 s) until that many subscriptions, or cancellations, have been made.
    bool awaitSubscriptions(size_t count);
    bool awaitUnsubscriptions(size_t count);
    Subscription subscription(size_t index);
    size_t subscriptionCount();
    std::vector<int64_t> unsubscribed();
    std::vector<int> queriedDividendCodes();
    // Every queryData call, in call order.
    struct Query {
        quoter::TSMetaInfo meta;
        quoter::TRegionInfo region;
    };
    std::vector<Query> queries();
    // Every (market, code) asked of getInstrumentDetail and getLatestQuote, in order; the (series,
    // time) pairs asked of getRateAt, the (index, stock) keys of getIndexWeight and the (sector,
    // time) pairs of getSectorStocksAt.
    std::vector<std::pair<std::string, std::string>> instrumentQueries();
    std::vector<std::pair<std::string, int64_t>> rateQueries();
    std::vector<std::pair<std::string, std::string>> indexWeightQueries();
    std::vector<std::pair<std::string, int64_t>> sectorQueries();

private:
    int64_t record(int kind, bool tick, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    std::optional<int64_t> m_refusal;
    std::function<void(const DataCallback&)> m_answer;
    std::vector<Subscription> m_subscriptions;
    std::vector<int64_t> m_unsubscribed;
    std::vector<int> m_queriedDividendCodes;
    std::vector<Query> m_queries;
    std::map<quoter::TSMetaInfo, quoter::QuoterRecords> m_stored;
    std::map<std::string, std::string> m_codes;
    std::map<std::string, std::vector<int64_t>> m_tradingDates;
    std::map<std::vector<std::string>, std::vector<std::pair<int64_t, double>>> m_financial;  // table, column, market, code
    size_t m_financialQueries = 0;
    std::map<std::pair<std::string, std::string>, kdservice::CInstrumentDetail> m_instruments;  // (market, code)
    std::map<std::pair<std::string, std::string>, std::shared_ptr<quoter::QuoterAllData>> m_latestQuotes;
    std::map<std::string, std::string> m_marketsOfCodes;
    std::map<std::string, double> m_rates;
    std::map<std::string, std::vector<std::string>> m_sectors;
    std::map<std::pair<std::string, std::string>, double> m_indexWeights;
    std::map<std::string, int64_t> m_currentTradingDays;
    std::map<std::string, std::vector<std::string>> m_industries;
    std::vector<std::pair<std::string, std::string>> m_instrumentQueries;
    std::vector<std::pair<std::string, int64_t>> m_rateQueries;
    std::vector<std::pair<std::string, std::string>> m_indexWeightQueries;
    std::vector<std::pair<std::string, int64_t>> m_sectorQueries;
    bool m_answerStored = false;
    std::map<std::pair<std::string, int64_t>, std::vector<int64_t>> m_barOffsets;  // (market, period)
    std::map<std::pair<std::string, std::string>, std::vector<std::shared_ptr<quoter::DividendRecord>>> m_dividends;
    std::map<std::pair<std::string, std::string>, std::map<int64_t, std::vector<std::string>>> m_topLists;
};

// An instrument record of the market (ExchangeID), the code (InstrumentID) and the name.
kdservice::CInstrumentDetail instrumentDetail(const std::string& market, const std::string& code,
                                              const std::string& name);
