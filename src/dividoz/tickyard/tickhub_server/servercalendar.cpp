// The trading calendar queries of the quote server, answered at once from the data source and the
// quote source; they keep nothing between calls.
#include "ipythonapiserver.h"

#include "feedwell/PushQuoter.h"
#include "feedwell/QuoteSource.h"
#include "quoter/IQuoteSub.h"
#include "serverlog.h"
#include "utils/Log.h"

#include <algorithm>
#include <cstdint>

namespace se {

// Gives the latest count dates from startTime to endTime, both included. Without a source or a
// window the list stays as it came, and true still lets the reply go out.
bool IPythonApiServer::getTradingDatesByMarket(std::string marketCode, long long startTime, long long endTime,
                                               int count, std::vector<long long>& result, long long,
                                               kdservice::ConnectionPtr) {
    // A start after the end has no window; a negative count asks for no dates.
    if (startTime > endTime || count <= 0) return true;
    const std::shared_ptr<quoter::IQuoteSub> source = kolm::getQuoteSubscriber();
    if (!source) return true;
    const std::vector<int64_t> dates = source->getTradingDates(marketCode);
    // Both binary searches rely on the source giving its dates in ascending order.
    auto from = std::lower_bound(dates.begin(), dates.end(), startTime);
    // Searching on from the first hit is valid because startTime is not after endTime here.
    const auto to = std::upper_bound(from, dates.end(), endTime);
    // The cut drops the oldest dates: with five in the window and a count of 2, from moves to the
    // fourth.
    if (to - from > count) from = to - count;
    result.insert(result.end(), from, to);
    return true;
}

bool IPythonApiServer::getMarketLastTradeDate(std::string marketCode, long long& result, long long,
                                              kdservice::ConnectionPtr) {
    result = kolm::getMarketLastTradeDate(marketCode);
    return true;
}

bool IPythonApiServer::getOpenTimeList(std::string market, std::map<long long, long long>& result, long long,
                                       kdservice::ConnectionPtr) {
    std::map<int64_t, int64_t> sessions;
    kolm::getMarketTradeTime(market, sessions);
    // Converts pair by pair, since int64_t need not be the same type as long long; a key already
    // in result keeps its value.
    result.insert(sessions.begin(), sessions.end());
    return true;
}

// A missing source and a source without sessions lead to the same reply, an empty list; the
// warning in the log tells them apart.
bool IPythonApiServer::getOpenCloseTime(std::string market, std::string stockCode,
                                        std::vector<std::pair<long long, long long>>& result, long long,
                                        kdservice::ConnectionPtr) {
    const std::shared_ptr<quoter::IQuoteSub> source = quoteSubscriber();
    if (!source) {
        KD_LOG_WARN(serverLogger(), "IPythonApiServer::getOpenCloseTime {}.{}: no quote source, no sessions",
                    stockCode, market);
        result.clear();
        return true;
    }
    const std::vector<std::pair<int64_t, int64_t>> sessions = source->getOpenCloseTimes(market, stockCode);
    // Replaces whatever result held, where getTradingDatesByMarket appends, and converts each pair
    // to long long.
    result.assign(sessions.begin(), sessions.end());
    return true;
}

bool IPythonApiServer::getHolidays(std::vector<int>&, long long, kdservice::ConnectionPtr) { return true; }

}  // namespace se
