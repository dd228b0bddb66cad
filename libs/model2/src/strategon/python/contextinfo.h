#pragma once
// The context of one strategy run, handed to the script as ContextInfo. One is embedded in every
// strategy object. The engine writes it on "python_work_thread" (the script reads it there too);
// host threads read the identity fields and the bar list, the latter under the strategy's
// results lock. The context has no lock of its own: stop_requested and the quote subscriber are
// the fields that cross threads. Copies (module functions receive the context by value) hold
// their own copies of every field; trade_costs, the quote subscriber and back_test refer to the
// same objects as the original.
#include "motorlib/EStdDataInfoLevel.h"
#include "python/sharedvalue.h"
#include "python/sharedhandle.h"
#include "python/tickdictcache.h"
#include "python/tradecostsettings.h"
#include "quoter/DataDemand.h"
#include "quoter/IQuoteSub.h"
#include "quoter/TSMetaInfo.h"

#include <boost/function.hpp>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace se {

class BackTest;

// One registration of ContextInfo.run_time, stored as the script gave it.
struct RunTimeEntry {
    std::string funcName;
    std::string period;     // a count and a unit word, "5nSecond"
    std::string startTime;  // its digits read YYYYMMDDhhmm[ss]
    std::string market;
};

class ContextInfo {
public:
    // Writes a text to the strategy's output at a level (2 for error notices).
    using OutputCallback = boost::function<void(const std::string&, EStdDataInfoLevel)>;

    // Fills the vocabulary tables and starts with the process's quote subscriber
    // (DataRequest::getIQuoteSub).
    ContextInfo();
    virtual ~ContextInfo();
    ContextInfo(const ContextInfo&) = default;
    ContextInfo& operator=(const ContextInfo&) = default;

    // Length of a named period in ms; -1 for a name the context does not know. The custom
    // periods "mt", "mm", "mh" and "md" take their multiplier from the quote subscriber (-1 when
    // there is none).
    int64_t periodToMilliseconds(const std::string& name) const;
    // Name of a period length for a record kind (-1: the context's meta_id); for a pair outside
    // the table "md", "mh" or "mm" when the length is a whole number of days, hours or minutes,
    // else "1d".
    std::string millisecondsToPeriod(int64_t ms, int kind) const;
    // Code of a dividend type name (exact match); 0 for a name not in the table.
    int dividendTypeCode(const std::string& name) const;
    // Name of a dividend type code; "none" for a code not in the table.
    std::string dividendTypeName(int code) const;
    // Cache value kind (CACHEDATA_DATA_TYPE) of a K-line field name (exact match); -1 for a name
    // not in the table.
    int klineFieldType(const std::string& name) const;

    // Makes sure the cache holds the series (market, code, period length and name) before a data
    // function reads it, and keeps the subscription in data_requests. True only when a request
    // was made and failed.
    bool requestData(const std::string& market, const std::string& code, const std::pair<int64_t, std::string>& period);

    // The bar time lists of market_timetags. A period is (length in ms, name). "python_work_thread".
    // getTimeTagList: the first call builds the stock list of (market, code, period) from the cached
    // records, widened on a stock market to every bar time of each day that holds a record (an
    // intraday period other than "realtime" and "tick"); later calls only append the newer record
    // times up to the current bar.
    void getTimeTagList(const std::string& market, const std::string& code, const std::pair<int64_t, std::string>& period);
    // Rebuilds the market list of (market, period) when it is missing or ends before the market's
    // trading day (and its calendar reaches further).
    void buildMarketTimetags(const std::string& market, const std::pair<int64_t, std::string>& period);
    // Replaces list with the bar times of every trading day of the market for the bar length.
    void buildMarketBarTimes(const std::string& market, std::vector<int64_t>& list, int64_t periodMs);
    // Stores under key the ascending union of the stocks' lists ("code.market" texts): the market
    // list for a stock market, the stock's own list otherwise.
    void buildUnionTimeTags(const std::string& key, const std::set<std::string>& stocks, const std::string& periodName);
    // Fills stocks with the "code.market" texts of codes (the context's own stock for none) whose
    // data request did not fail, building their market lists and bringing their stock lists up to
    // the current bar. A stop of the strategy ends it before the next code.
    void prepareStocks(const std::vector<std::string>& codes, std::set<std::string>& stocks,
                       const std::pair<int64_t, std::string>& period);
    // The time of the current bar, requestEnd when current_bar lies outside the bars; for the
    // tick period of a strategy on days or longer, the last millisecond of that bar's day.
    int64_t currentBarEnd(int64_t periodMs) const;

    // The tick dicts of tick_series (tick series (market, code, 3000, 0), thousand-level series
    // (market, code, 1803, 0)). "python_work_thread", holding the interpreter lock.
    // refreshTickDictCache: the first call converts every cached tick of the series, later ones
    // only those newer than the newest converted, up to the current bar (its day's end for a
    // strategy on days or longer). refreshThousandDictCache does the same with depth records, its
    // first call reading the records of [from, to].
    void refreshTickDictCache(const quoter::TSMetaInfo& meta);
    void refreshThousandDictCache(const quoter::TSMetaInfo& meta, int64_t from, int64_t to);
    // The tick and thousand-level branches of get_market_data: the bars from..last of the stock's
    // "tick" (or "extTick") list, each holding under every field the tick dict of its time (the
    // newest one for a time without, an empty dict without any). Only the field "quoter" is
    // served: another one is reported to the output and the host, and nothing is filled.
    void fillTickMarketData(pybind11::dict& stockDict, const std::string& market, const std::string& code,
                            const std::set<std::string>& fields, int from, int last);
    void fillThousandMarketData(pybind11::dict& stockDict, const std::string& market, const std::string& code,
                                const std::set<std::string>& fields, int from, int last);
    // The tick dict of each bar from..last of the stock's "tick" list, appended to out (field
    // "quoter" of get_history_data; another field is reported and appends nothing).
    void getHistoryTickDicts(pybind11::list& out, const std::string& market, const std::string& code,
                             const std::string& field, int from, int last);

    // get_history_data: per code of history_universe (the context's own code without one) whose
    // series is at hand, the field's last num values (at least 1) up to the current bar, on the
    // market's or the codes' union list when paused bars are skipped, else on the code's own list
    // (a bar without a value then left out). A frequency of length 0 reads tick dicts ("quoter").
    // An unknown field or frequency is reported (output at level 2 and message 23) and gives {}.
    // dividendCode: the dividend type's code. "python_work_thread".
    pybind11::dict getHistoryData(int num, const std::string& frequency, const std::string& field, int dividendCode,
                                  bool skipPaused);

    // get_financial_data, one value: the value of table.column of (market, code) ("" for the
    // context's own) as of bar barIndex (-1: current_bar), by announcement time ("announce_time":
    // the last value announced before the bar) or by report period ("report_time": the first
    // period ending at or after the bar); NaN for another kind or without one. The records are
    // read once per field into financial_cache. "python_work_thread".
    double getFinancialValue(const std::string& table, const std::string& column, const std::string& market,
                             const std::string& code, const std::string& timeKind, int barIndex);
    // get_financial_data, tables: {"field", "date", "stock", "value"} of the fields ("table.column")
    // of the stocks on the trading days of [startDate, endDate] ("YYYYMMDD"); with rawData the
    // records inside the range, {stock: {field: [[times], [values]]}} for dataType "list", else
    // {stock: {field: {time: value}}}. {} for unusable lists or dates. "python_work_thread".
    pybind11::dict getFinancialTable(const pybind11::list& fieldList, const pybind11::list& stockList,
                                     const std::string& startDate, const std::string& endDate,
                                     const std::string& reportType, const std::string& dataType, bool rawData);

    // get_market_data: per stock ("code.market") a dict from bar key (barTimeText) to a dict from
    // field to value (K-line periods) or to tick dict (tick periods), for the bars of the period
    // inside [start, end] (0: open), the last count of them (count < 1: all). "python_work_thread".
    pybind11::dict getMarketData(const std::vector<std::string>& fields, const std::vector<std::string>& stocks,
                                 const std::string& startTime, const std::string& endTime, bool skipPaused,
                                 const std::string& period, const std::string& dividendType, int count);
    // The body of get_market_data for prepared stocks and fields. Every stock's bars end at the
    // same bound: end (whole seconds, inclusive) or the current bar's end, cut at the newest time
    // the market's quotes have reached. An unsupported K-line field ends the call, keeping the
    // stocks filled before it.
    void doGetMarketData(pybind11::dict& out, const std::set<std::string>& stocks, const std::set<std::string>& fields,
                         int64_t start, int64_t end, const std::pair<int64_t, std::string>& period, int dividendType,
                         int count, bool skipPaused);
    // The time tag of the bar of periodMs that holds time on the market: the session bar end for
    // intraday periods, the day (the evening's next day for a night session of commodity futures),
    // the Friday 16:00 of a week, the last day of a month, quarter, half-year or year at midnight.
    int64_t alignToPeriodBar(const std::string& market, int64_t time, int64_t periodMs) const;

    // ContextInfo.set_account: the account of the orders; with a type, the pair (account, type in
    // capitals) also joins the accounts whose trade pushes the strategy subscribes.
    void setAccount(const std::string& accountId, const std::string& accountType);
    void setAccount(const std::string& accountId);
    // ContextInfo.set_slippage: the slippage kind of the back test and the value of that kind (kind
    // 0, kind 1, or any other kind); the values of the other kinds stay. The one-value form is kind 0.
    void setSlippage(int type, double value);
    void setSlippage(double value);
    // ContextInfo.set_commission: the commission type, after the list's numbers have gone in order
    // to open_tax, close_tax, open_commission, close_commission, close_tdaycommission,
    // min_commission and margin_ratio (numbers past the seventh are ignored, fields past a short
    // list stay). An element that is no number raises the conversion error; the fields before it
    // keep their new values and the type stays. The one-value form sets the three commissions.
    void setCommission(int type, const pybind11::list& values);
    void setCommission(int type, double value);
    // ContextInfo.set_universe: the texts of the list (an element that is no text raises the
    // conversion error, nothing changed) replace universe and history_universe, those the quote
    // subscriber knows as instruments (none without a subscriber) in list order. The others are
    // named in one warning to the host and the strategy's output, stamped with the current bar's
    // time. "python_work_thread", holding the interpreter lock.
    void set_universe(const pybind11::list& codes);
    // ContextInfo.get_universe: the universe's codes; a code that is not UTF-8 raises.
    pybind11::list getUniverse() const;
    // ContextInfo.run_time: records a day timer of the module function funcName, which init
    // starts once the script's init has returned. The texts are stored unchanged and unchecked.
    void runTime(const std::string& funcName, const std::string& period, const std::string& startTime,
                 const std::string& market);
    // ContextInfo.schedule_run and cancel_scheduled_run, handed to the strategy registered under
    // request_id: the new run's key (0 without such a strategy), and whether a run of the key, or
    // any of the name, was cancelled. "python_work_thread".
    int scheduleRun(pybind11::object func, int line, int64_t exeMilliSecond, int64_t limitTimes, int64_t intervalTimes,
                    const std::string& name);
    bool cancelScheduledRunById(int id);
    bool cancelScheduledRunByName(const std::string& name);

    // ContextInfo.subscribe_quote, subscribe_whole_quote and unsubscribe_quote, handed to the
    // strategy registered under request_id; 0 (false) and an INFO line without such a strategy.
    // subscribeQuote: code is "code.market" (0 at once without a "."); period names the data kind
    // and bar length, "follow" the context's own; dividendType a name, "follow" the context's own.
    // "python_work_thread".
    int64_t subscribeQuote(const std::string& code, const std::string& period, const std::string& dividendType,
                           pybind11::object callback);
    int64_t subscribeWholeQuote(const pybind11::list& codes, pybind11::object callback);
    bool unsubscribeQuote(int64_t id);

    // ContextInfo.get_tick_timetag: the time of the latest tick of the context's stock, from the
    // quote subscriber, else the last tick the market-data cache holds; -1 and a WARN line when
    // neither has one. "python_work_thread".
    int64_t getTickTimetag() const;

    // Replaces the output callback; an empty one sends the context's notices nowhere. Set when
    // the host registers its output callback, before the script runs.
    void setOutputCallback(OutputCallback callback);

    // Sets the value of the output series name at bar index (-1: current_bar). A new series
    // starts with NaN at every bar and keeps the draw style, colour and no-axis flag of its first
    // call. Nothing for an index outside the bars; a name with "," is refused, and at bar 0 the
    // host is told so (message 23).
    void paint(const std::string& name, double value, int index, int drawStyle, const std::string& color, int noAxis);
    // The text form: a text series (draw style 44) holds the text and the value 0 at the bar.
    // drawStyle and noAxis are not used.
    void paint(const std::string& name, const std::string& content, int index, int drawStyle, const std::string& color,
               int noAxis);
    // Empties every output series; a run of bars from bar 0 draws afresh.
    void clearOutputSeries();
    // The time of bar index: the first bar for an index below 0, the last for one past the bars,
    // 0 without bars.
    int64_t getBarTimetag(int index) const;

    // The drawings of the current bar, under the key of the kind and the line number ("drawtext1",
    // "vertline2", "drawicon3", "drawnumber4"; styles 13, 19, 26, 28). Nothing is stored when the
    // current bar lies outside the bars. A new vertical line, icon or number series gets its
    // further lines, NaN at every bar from bar 1 on.
    void drawText(bool condition, double position, const std::string& text, int lineNumber, int noAxis);
    void drawVertline(bool condition, double price1, double price2, const std::string& color, int lineNumber,
                      int noAxis);
    void drawIcon(bool condition, double position, double iconType, int lineNumber, int noAxis);
    void drawNumber(bool condition, double price, double number, double precision, int lineNumber, int noAxis);

    // The cached record of (market, code, periodMs) of T's kind (SgtHgtOwnShareStatistic 2013,
    // SgtHgtOwnSharesDetail 2014, SgtHgtMoneyFlowInfoData 3006, BuySellData 4002) that belongs to
    // the current bar: the first at or after its time (current_bar held within the bars), the
    // latest when all are earlier, the earliest without bars. Empty when the cache holds none.
    template <class T>
    std::shared_ptr<T> recordAtCurrentBar(const std::string& market, const std::string& code, int64_t periodMs) const;

    // The members of a sector at a date (epoch ms, 0 for now), ascending; [] without a quote
    // subscriber.
    pybind11::list sectorStockList(const std::string& sectorName, int64_t date) const;
    // The members of an industry as "code.market", in the industry's order; [] for an unknown one.
    pybind11::list industryStockList(const std::string& industryName) const;

    // Whether trading in "code.market" is suspended at the current bar (type 0), or now (any other
    // type). Never throws: an error is logged and answers false.
    bool isSuspendedStock(const std::string& code, int type) const;
    // Now: the latest tick of today's trading day when there is one (and the host is not in the
    // quote mode that leaves ticks out, and type is 0), else the instrument's status.
    bool isSuspendedRealtime(const std::string& market, const std::string& code, int type) const;
    // The turnover rate of "code.market" ("" for the context's own instrument) at the current bar;
    // NaN without one, or for a market or code that cannot name a file.
    double turnOverRate(const std::string& code);

    std::unordered_map<std::string, int> kline_fields;        // K-line field name -> cache value kind
    std::unordered_map<std::string, int64_t> period_lengths;  // period name -> ms (-1: custom)
    std::unordered_map<int64_t, std::string> period_names;    // ms * 10000 + kind -> period name
    std::unordered_map<std::string, int> dividend_codes;      // dividend type name -> code
    std::unordered_map<int, std::string> dividend_names;      // code -> dividend type name
    std::map<std::string, std::string> benchmark_indexes;     // index display name -> index code
    OutputCallback output_callback;                           // the context's notices
    std::string benchmark;                                    // benchmark code of a back test
    std::vector<int64_t> bar_timetags;                        // bar times (epoch ms), ascending
    SharedValue<int> time_tick_size;                          // number of bars; host threads read it
    double capital = -1.0;                                    // back-test capital; negative: not set
    double further_figure = 0.0;                              // the back test's further figure, from the host's parameters
    int refresh_rate = 0;                                     // the script's refresh rate, read back as written
    // Financial value series by key: (time tag, value) pairs.
    std::unordered_map<std::string, std::vector<std::pair<int64_t, double>>> financial_cache;
    std::shared_ptr<TradeCostSettings> trade_costs;
    std::string market;                                       // main instrument
    std::string stockcode;
    std::string fund_name;                                    // stockcode in GBK
    std::string link_fund_name;                               // the run's product code in GBK
    int meta_id = 3001;                                       // record kind of the main series
    int64_t period_ms = 0;                                    // main period (0 for kind 1803)
    int dividend_code = 0;
    std::string period;                                       // main period's name
    std::string dividend_type;                                // dividend type's name
    quoter::DataDemand data_demand = 3;
    SharedValue<int> current_bar;                             // index into bar_timetags; host threads read it
    int last_bar = 0;                                         // non-zero on the last bar of the data
    bool new_bar = true;                                      // current_bar differs from the bar before
    int previous_bar = -1;                                    // the bar index run before current_bar
    int run_position = 0;                                     // where the next run of bars starts
    bool in_init = false;                                     // the script's init is running
    std::vector<std::string> universe;                        // codes joined with their market by "."
    std::vector<std::string> history_universe;                // the codes of get_history_data; set_universe keeps it equal to universe
    std::vector<RunTimeEntry> run_time_entries;               // functions registered by run_time
    std::string account_id;                                   // the account set by set_account
    std::set<std::pair<std::string, std::string>> account_types;  // (account, type in capitals) pairs
    bool do_back_test = false;
    std::string request_id;
    int arrived_data_type = 0;                                // data type of the current run of bars
    std::string start = "-1";                                 // back-test range; "-1": not set
    std::string end = "-1";
    int64_t request_start = 0;                                // start time tag (ms) of the main data request; 0: not set
    int64_t request_end = 0;                                  // its end time tag
    // The series the context's own data functions subscribed at the cache, with their sequence.
    std::map<quoter::TSMetaInfo, int64_t> data_requests;
    // Turnover rates by (market, code), each by bar time tag; filled on the first read of a code.
    std::map<std::pair<std::string, std::string>, std::map<int64_t, double>> turnover_rates;
    SharedHandle<quoter::IQuoteSub> quote_subscriber;         // the quote source of the context
    SharedFlag stop_requested;                                // set by the host's stop
    std::shared_ptr<BackTest> back_test;
    int realtime_log = 0;                                     // non-zero: each realtime result is logged
    SharedValue<int> data_info_level;                         // the script's data information level; host threads read it
    // The output series by name (draw styles: 13 text, 19 vertical line, 26 icon, 28 number, 42
    // grouped, 44 text of paint, others values); the per-bar maps are keyed by bar time.
    std::map<std::string, std::map<int64_t, double>> series_values;
    std::map<std::string, std::vector<std::map<int64_t, double>>> series_extra_values;  // further lines
    std::map<std::string, int> series_styles;
    std::map<std::string, int> series_noaxis;
    std::map<std::string, std::map<int64_t, double>> series_conditions;  // 1.0 or 0.0
    std::map<std::string, std::map<int64_t, std::string>> series_texts;
    std::map<std::string, int> series_colors;                 // colour code
    std::map<std::string, bool> series_color_given;           // the script named the colour
    std::map<std::string, int> colors;                        // colour name -> code
    std::vector<std::string> free_colors;                     // names not yet handed out, in order
    std::map<std::string, int> performance_indexes;           // back-test figure -> display order
    // Ascending bar time lists by key (makeTimeTagKey): per stock, per market and unions.
    std::map<std::string, std::vector<int64_t>> market_timetags;
    // The tick dicts handed to the script, kept until the strategy's stop (or the context's end).
    TickDictCache tick_series;

private:
    void initPeriodTables();
    void initDividendTypeTables();
    void initColorTables();
    void initPerformanceIndexTable();
    void initKLineFieldTypes();
    void initBenchmarks();
    // The range a refresh of dicts that hold some reads: from the newest converted to the current
    // bar (its day's end for a tick series of a strategy on days or longer); false when there is
    // no current bar or nothing newer to read.
    bool dictExtension(const quoter::TSMetaInfo& meta, const TickDictCache::Dicts& dicts, int64_t& from,
                       int64_t& to) const;
    // True for the field "quoter"; another one is reported (output at level 2 and message 23).
    bool tickFieldServed(const std::string& field) const;
    // The dict of the series at time: the one converted for it, else the newest one, else a new
    // empty dict.
    pybind11::object tickDictAt(const quoter::TSMetaInfo& meta, int64_t time) const;
    // The bars from..last of list into stockDict, each field holding the bar's tick dict.
    void fillTickBars(pybind11::dict& stockDict, const quoter::TSMetaInfo& meta, const std::vector<int64_t>& list,
                      const std::set<std::string>& fields, int from, int last) const;
    // Gives a series without colour the named one (white for an unknown name) or, for an empty
    // text, the next free colour (white once none is left).
    void assignSeriesColor(const std::string& series, const std::string& colorText);
    // The bar index of a paint call (-1: current_bar); -1 when it lies outside the bars or the
    // name is refused.
    int paintedBar(const std::string& name, int index) const;
    // The time tag of current_bar; false when it lies outside the bars.
    bool currentBarTime(int64_t& time) const;
    // One drawing at the current bar: the condition, the main value and the values of the further
    // lines under key. The first drawing of a key sets its style and colour and makes its lines.
    void drawShape(const std::string& key, int style, const std::string& color, bool condition, double value,
                   const std::vector<double>& lineValues, int noAxis);
};

// The key of a bar time list: first, "_", second, and "." and third when third is not empty
// ("1d_600000.SH", "1m_SH").
std::string makeTimeTagKey(const std::string& first, const std::string& second, const std::string& third);
// The text a bar is filed under: "YYYYMMDD" for a period of a day or longer, else
// "YYYYMMDD hh:mm:ss" followed by "." and the milliseconds when they are not 0.
void barTimeText(std::string& out, int64_t time, int64_t periodMs);

// A time text of a script as a time tag: "" 0, "YYYYMMDD" that day's local midnight,
// "YYYYMMDDhhmmss[.mmm]" that moment (the digits after the dot are milliseconds).
int64_t parseDateTimeText(const std::string& text);

// The code under which the quote source keeps and requests the instrument's series; the code as
// given when the context has no quote subscriber.
std::string requestCode(const ContextInfo& context, const std::string& market, const std::string& code);

// A copy of a UTF-8 text in GBK; the text unchanged when it cannot be converted.
std::string utf8ToGbkCopy(const std::string& text);

// The instrument record of (market, code) from the context's quote subscriber; empty when it does
// not know the instrument or the context has no subscriber.
std::shared_ptr<kdservice::CInstrumentDetail> findInstrument(const ContextInfo& context, const std::string& market,
                                                             const std::string& code);
// A share count (a double) truncated toward zero; a count that no 64-bit integer holds gives the
// nearest limit, one that is no number 0.
int64_t wholeShares(double count);
// Market and code of a "code.market" text (split at the last dot, both empty without one), the text
// read as GBK when it is no UTF-8.
struct StockCode {
    std::string market, code;
};
StockCode splitCodeText(std::string text);

// The methods of the script's ContextInfo that no member of ContextInfo carries: each takes the
// context as the method's self and is defined in the contextinfo_*.cpp file of its kind.
namespace contextmethods {

// Quote look-ups and stock scorings (contextinfo_lookups.cpp).
double getLastClose(const ContextInfo& context, const std::string& text);
int64_t getLastVolume(const ContextInfo& context, const std::string& text);
std::string getMainContract(const ContextInfo& context, const std::string& text);
int getContractExpireDate(const ContextInfo& context, const std::string& text);
pybind11::list getSector(const ContextInfo& context, std::string name, int64_t time);
pybind11::list getIndustry(const ContextInfo& context, const std::string& name, int64_t time);
pybind11::dict getScaleAndStock(const ContextInfo& context, double total, const pybind11::list& values,
                                const pybind11::list& codes);
pybind11::list getScaleAndRank(const ContextInfo& context, const pybind11::list& codeList);

// Settings, instruments, indexes, sectors, products and the back test (contextinfo_queries.cpp).
pybind11::dict getSlippage(const ContextInfo& context);
pybind11::dict getCommission(const ContextInfo& context);
bool isStock(const ContextInfo& context, const std::string& text);
bool isFund(const ContextInfo& context, const std::string& text);
bool isFuture(const ContextInfo& context, const std::string& text);
int getContractMultiplier(const ContextInfo& context, const std::string& text);
int64_t getTotalShare(const ContextInfo& context, const std::string& text);
int64_t getFloatCaps(const ContextInfo& context, const std::string& text);
std::string getStockName(const ContextInfo& context, const std::string& text);
int getStockType(const ContextInfo& context, const std::string& text);
double getWeightInIndex(const ContextInfo& context, const std::string& indexCode, const std::string& stockCode);
pybind11::list getStockListInSector(const ContextInfo& context, const std::string& sector, int64_t time);
int getDateLocation(const ContextInfo& context, const std::string& date);
double getRiskFreeRate(const ContextInfo& context, int index);
double getProductShare(const ContextInfo& context, const std::string& text, int index);
double getProductAssetValue(const ContextInfo& context, const std::string& text, int index);
double getProductInitShare(const ContextInfo& context, const std::string& text);
double getNetValue(const ContextInfo& context, int index);
pybind11::dict getBackTestIndex(const ContextInfo& context);
void createSector(const ContextInfo& context, const std::string& name, const pybind11::list& stocks);

// Where the bar loop stands (contextinfo_drawing.cpp).
bool isLastBar(const ContextInfo& context);
bool isNewBar(const ContextInfo& context);

// Prices and latest ticks through the market-data cache (contextinfo_requests.cpp).
double getClosePrice(ContextInfo& context, std::string market, std::string code, int64_t realTimetag, int64_t period,
                     int dividType);
pybind11::dict getFullTick(const ContextInfo& context, const pybind11::list& stocks);

// The subscribed series (contextinfo_subscribe.cpp).
pybind11::object getMarketData2(ContextInfo& context, pybind11::list fields, pybind11::list stockCodes,
                                std::string period, std::string startTime, std::string endTime, int count,
                                std::string dividendType, bool fillData, bool subscribe);

// Stock-connect data (contextinfo_connect.cpp).
pybind11::dict getNorthFinanceChange(ContextInfo& context, const std::string& period);
pybind11::dict getHktStatistics(ContextInfo& context, const std::string& text);
pybind11::dict getHktDetails(ContextInfo& context, const std::string& text);

// Corporate actions and trading calendars (contextinfo_calendar.cpp).
pybind11::dict getDividFactors(ContextInfo& context, const std::string& stock, const std::string& date);
pybind11::list getTradingDates(ContextInfo& context, const std::string& stockCode, const std::string& startDate,
                               const std::string& endDate, int nCount, const std::string& periodName);

// Top lists, holders, listing dates and buy and sell volumes (contextinfo_toplists.cpp).
pybind11::dict getLonghubang(const ContextInfo& context, const pybind11::list& stocks, const std::string& startText,
                             const std::string& endText, int count);
pybind11::dict noTopHolders(const ContextInfo& context, const pybind11::list& stocks, const std::string& start,
                            const std::string& end, const std::string& kind);
pybind11::dict noHolderData(const ContextInfo& context, const pybind11::list& stocks, const std::string& start,
                            const std::string& end);
int getOpenDate(const ContextInfo& context, const std::string& text);
int64_t getSvol(ContextInfo& context, const std::string& text);
int64_t getBvol(ContextInfo& context, const std::string& text);

// Instrument details (contextinfo_instruments.cpp).
pybind11::dict getOptionDetailData(const ContextInfo& context, const std::string& stockCode);
pybind11::dict getInstrumentDetail(const ContextInfo& context, const std::string& stockCode);

// The records the quote source holds of a series (contextinfo_localdata.cpp).
pybind11::dict getLocalData(const ContextInfo& context, const std::string& stockCode, const std::string& startTime,
                            const std::string& endTime, const std::string& period, const std::string& dividendType,
                            int count);

// Stock lists read from files (contextinfo_stocklists.cpp).
pybind11::list loadStockList(const ContextInfo& context, const std::string& folder, const std::string& fileName);
pybind11::dict loadStockVolumeList(const ContextInfo& context, const std::string& folder, const std::string& fileName);

// get_history_data with the dividend type as a code or a name (contextinfo_history.cpp).
pybind11::dict getHistoryDataByCode(ContextInfo& context, int num, const std::string& frequency,
                                    const std::string& field, int divtype, bool skipPaused);
pybind11::dict getHistoryDataByName(ContextInfo& context, int num, const std::string& frequency,
                                    const std::string& field, const std::string& divtype, bool skipPaused);

}  // namespace contextmethods

}  // namespace se
