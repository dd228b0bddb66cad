// The full tick snapshot of the quote server: the latest tick of instruments and whole markets,
// answered at once from the quote source.
#include "ipythonapiserver.h"

#include "quoter/IQuoteSub.h"
#include "quoterecorddocs.h"
#include "serverlog.h"
#include "timetext.h"
#include "utils/Log.h"

#include <map>
#include <set>
#include <string>

namespace se {
namespace {

// The codes asked for by market, from "code.market" and "market" entries in order; an empty set
// asks for the whole market, and a market once asked for whole stays whole.
std::map<std::string, std::set<std::string>> marketRequestOf(const std::vector<std::string>& entries) {
    std::map<std::string, std::set<std::string>> markets;
    for (const std::string& entry : entries) {
        const std::size_t dot = entry.find('.');
        const std::string code = dot == std::string::npos ? std::string() : entry.substr(0, dot);
        const std::string market = dot == std::string::npos ? entry : entry.substr(dot + 1);
        const auto [found, added] = markets.try_emplace(market);
        if (code.empty())
            found->second.clear();
        else if (added || !found->second.empty())
            found->second.insert(code);
    }
    return markets;
}

}  // namespace

bool IPythonApiServer::getFullTick(const Texts& stockMarkets, bson::BSONObj& result, long long,
                                   kdservice::ConnectionPtr) {
    if (stockMarkets.empty()) return true;
    const std::shared_ptr<quoter::IQuoteSub> source = quoteSubscriber();
    if (!source) {
        KD_LOG_WARN(serverLogger(), "IPythonApiServer::getFullTick: no quote source, the snapshot is empty");
        return true;
    }
    std::vector<std::pair<std::string, std::shared_ptr<quoter::QuoterAllData>>> ticks;
    source->getFullTickData(marketRequestOf(stockMarkets), ticks);
    bson::BSONObjBuilder snapshot;
    for (const auto& [key, tick] : ticks) {
        if (!tick) continue;
        bson::BSONObjBuilder fields(snapshot.subobjStart(key));
        appendFullTickFields(fields, *tick, fullTickTimeText(tick->time));
    }
    result = snapshot.obj();
    return true;
}

}  // namespace se
