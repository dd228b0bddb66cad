// The whole-market subscriptions of the quote server: one subscribeWholeQuote, one id, one push
// subscription per market at the data source; each delivery of a market becomes one
// "pushWholeQuote" message mapping "<code>.<market>" to the tick's document.
#include "ipythonapiserver.h"

#include "codetext.h"
#include "feedwell/PushQuoter.h"
#include "quoterecorddocs.h"
#include "serverlog.h"
#include "utils/Log.h"
#include "wholequotesub.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>
#include <set>

namespace se {
namespace {

// The instruments a request asks for in one market: the whole market, or the codes.
struct MarketGroup {
    bool whole = false;
    std::set<std::string> codes;
};

// The request's entries by market, ascending. An entry that is not CODE.MARKET names a market as a
// whole; a market once whole keeps no codes.
std::map<std::string, MarketGroup> groupByMarket(const std::vector<std::string>& entries) {
    std::map<std::string, MarketGroup> groups;
    for (const std::string& entry : entries) {
        std::string market, code;
        if (splitCodeMarket(entry, market, code)) {
            MarketGroup& group = groups[market];
            if (!group.whole) group.codes.insert(code);
        } else {
            MarketGroup& group = groups[entry];
            group.whole = true;
            group.codes.clear();
        }
    }
    return groups;
}

void appendTick(bson::BSONObjBuilder& datas, const std::string& key, const std::shared_ptr<quoter::QuoterAllData>& tick) {
    bson::BSONObjBuilder document(datas.subobjStart(key));
    if (tick) appendTickFields(document, *tick);
}

}  // namespace

bool IPythonApiServer::subscribeWholeQuote(const Texts& codes, long long& subSeq, utils::KDError&, long long,
                                           kdservice::ConnectionPtr conn) {
    const std::shared_ptr<IPythonApiServerSession> session = findSession(conn);
    if (!session) return true;
    const auto composite = std::make_shared<CompositeSub>(session->nextSubscriptionId());
    subSeq = composite->m_nId;
    // In the map before the data source is called, so no delivery finds it missing.
    session->addSubscription(composite->m_nId, composite);
    const std::map<std::string, MarketGroup> groups = groupByMarket(codes);
    KD_LOG_INFO(serverLogger(), "IPythonApiServer::subscribeWholeQuote, taskID:{}, stocks:{}", composite->m_nId,
                fmt::join(codes, ","));
    const std::weak_ptr<Session> weakSession = session;
    std::vector<std::string> refused;
    for (const auto& group : groups) {
        const auto member = std::make_shared<WholeQuoteSub>(composite->m_nId);
        composite->m_members.push_back(member);
        member->m_param.m_bSubscribe = true;
        member->m_param.m_strMarket = group.first;
        if (!group.second.whole) {
            member->m_param.m_vecCodes.reserve(group.second.codes.size());
            member->m_param.m_vecCodes.assign(group.second.codes.begin(), group.second.codes.end());
        }
        const std::weak_ptr<Subscription> weakMember = member;
        const kolm::PushQuoteCallback onDelivery = session->m_strand.wrap(
            [this, weakSession, weakMember](const std::vector<std::string>& first, const std::vector<std::string>& delivered,
                                            const std::vector<std::shared_ptr<quoter::QuoterAllData>>& records) {
                onWholeQuoteData(first, delivered, records, weakSession, weakMember);
            });
        // A refused market keeps its member unsubscribed, so it never ends a handle it was not given.
        const int handle = kolm::subscribePushQuoter(member->m_param, onDelivery);
        if (handle < 0) {
            KD_LOG_WARN(serverLogger(), "IPythonApiServer::subscribeWholeQuote refused, taskID:{}, market:{}",
                        composite->m_nId, group.first);
            refused.push_back(group.first);
            continue;
        }
        member->m_nHandle = handle;
        member->m_bSubscribed = true;
    }
    if (!groups.empty() && refused.size() == groups.size()) {
        session->endSubscription(composite->m_nId);
        throw utils::KDError(300000, fmt::format("[qalvo]subscribe failed, meta:3000, market:{}", fmt::join(refused, ",")));
    }
    return true;
}

void IPythonApiServer::onWholeQuoteData(const std::vector<std::string>&, const std::vector<std::string>& codes,
                                        const std::vector<std::shared_ptr<quoter::QuoterAllData>>& records,
                                        std::weak_ptr<Session> weakSession, std::weak_ptr<Subscription> weakSubscription) {
    if (records.empty()) return;
    const auto member = std::dynamic_pointer_cast<WholeQuoteSub>(weakSubscription.lock());
    if (!member) return;
    const std::shared_ptr<Session> session = weakSession.lock();
    if (!session || codes.size() != records.size()) return;
    const std::string suffix = "." + member->m_param.m_strMarket;
    bson::BSONObjBuilder datas(512);
    const std::vector<std::string>& wanted = member->m_param.m_vecCodes;
    if (wanted.empty()) {
        for (size_t i = 0; i < codes.size(); ++i) appendTick(datas, codes[i] + suffix, records[i]);
    } else {
        // Both lists ascend: each search starts where the one before ended.
        bool added = false;
        auto from = codes.begin();
        for (const std::string& code : wanted) {
            from = std::lower_bound(from, codes.end(), code);
            if (from == codes.end()) break;
            if (*from != code) continue;
            appendTick(datas, *from + suffix, records[static_cast<size_t>(from - codes.begin())]);
            added = true;
        }
        if (!added) return;
    }
    pushWholeQuote(member->m_nCompositeId, datas.obj(), session->m_pConnection);
}

}  // namespace se
