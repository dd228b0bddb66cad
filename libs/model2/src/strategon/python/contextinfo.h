#pragma once
// The context of one strategy run, handed to the script as ContextInfo. One is embedded in every
// strategy object. The engine writes it on "python_work_thread" (the script reads it there too);
// host threads read the identity fields and the bar list, the latter under the strategy's
// results lock. The context has no lock of its own: stop_requested and the quote subscriber are
// the fields that cross threads. Copies (module functions receive the context by value) hold
// their own copies of every field; trade_costs, the quote subscriber and back_test refer to the
// same objects as the original.
#include "motorlib/EStdDataInfoLevel.h"
#include "python/sharedflag.h"
#include "python/sharedhandle.h"
#include "python/tradecostsettings.h"
#include "quoter/DataDemand.h"
#include "quoter/IQuoteSub.h"
#include "quoter/TSMetaInfo.h"

#include <boost/function.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace se {

class BackTest;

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

    // Makes sure the cache holds the series (market, code, period length and name) before a data
    // function reads it, and keeps the subscription in data_requests. True only when a request
    // was made and failed.
    bool requestData(const std::string& market, const std::string& code, const std::pair<int64_t, std::string>& period);

    // Replaces the output callback; an empty one sends the context's notices nowhere. Set when
    // the host registers its output callback, before the script runs.
    void setOutputCallback(OutputCallback callback);

    std::unordered_map<std::string, int64_t> period_lengths;  // period name -> ms (-1: custom)
    std::unordered_map<int64_t, std::string> period_names;    // ms * 10000 + kind -> period name
    std::unordered_map<std::string, int> dividend_codes;      // dividend type name -> code
    std::unordered_map<int, std::string> dividend_names;      // code -> dividend type name
    OutputCallback output_callback;                           // the context's notices
    std::string benchmark;                                    // benchmark code of a back test
    std::vector<int64_t> bar_timetags;                        // bar times (epoch ms), ascending
    int time_tick_size = 0;                                   // number of bars
    double capital = -1.0;                                    // back-test capital; negative: not set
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
    int current_bar = 0;                                      // index into bar_timetags
    int last_bar = 0;                                         // non-zero on the last bar of the data
    bool new_bar = false;                                     // current_bar differs from the bar before
    int previous_bar = -1;                                    // the bar index run before current_bar
    int run_position = 0;                                     // where the next run of bars starts
    bool in_init = false;                                     // the script's init is running
    std::vector<std::string> universe;                        // codes joined with their market by "."
    bool do_back_test = false;
    std::string request_id;
    int arrived_data_type = 0;                                // data type of the current run of bars
    std::string start = "-1";                                 // back-test range; "-1": not set
    std::string end = "-1";
    int64_t request_start = 0;                                // start time tag (ms) of the main data request; 0: not set
    int64_t request_end = 0;                                  // its end time tag
    // The series the context's own data functions subscribed at the cache, with their sequence.
    std::map<quoter::TSMetaInfo, int64_t> data_requests;
    SharedHandle<quoter::IQuoteSub> quote_subscriber;         // the quote source of the context
    SharedFlag stop_requested;                                // set by the host's stop
    std::shared_ptr<BackTest> back_test;

private:
    void initPeriodTables();
    void initDividendTypeTables();
};

// A copy of a UTF-8 text in GBK; the text unchanged when it cannot be converted.
std::string utf8ToGbkCopy(const std::string& text);

}  // namespace se
