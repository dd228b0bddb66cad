// The quote subscriptions of the quote server: one series per subscribeQuote, delivered by the
// data source on its own threads, turned into "pushQuote" messages on the session's strand.
#include "ipythonapiserver.h"

#include "codetext.h"
#include "feedwell/PushQuoter.h"
#include "feedwell/QuoteSource.h"
#include "periodtable.h"
#include "quoterecorddocs.h"
#include "quotesubscription.h"
#include "rpcvalues.h"
#include "serverlog.h"
#include "timetext.h"
#include "utils/DateTime.h"
#include "utils/Log.h"

#include <fmt/format.h>

#include <chrono>
#include <climits>

namespace se {
namespace {

// How long subscribeQuote waits for the series' history before it answers anyway.
constexpr std::chrono::milliseconds kHistoryWait{10000};
// The daily period some clients send (a day and a second) and the day the data source keys by.
constexpr long long kSkewedDayMs = 86401000;
constexpr long long kDayMs = 86400000;
constexpr int kRefusedCode = 300000;

[[noreturn]] void refuse(const std::string& message) { throw utils::KDError(kRefusedCode, message); }

// The series key's period and meta id: the period table's, else the request's own metaid and
// periodnum, which must both be given and not negative.
void resolvePeriod(const bson::BSONObj& meta, QuoteSubscription& subscription) {
    long long period = 0;
    int metaId = 0;
    if (!lookupPeriod(subscription.m_strPeriod, period, metaId)) {
        metaId = -1;
        period = -1;
        kdservice::readParam(meta, "metaid", metaId);
        kdservice::readParam(meta, "periodnum", period);
        if (metaId < 0 || period < 0)
            refuse(fmt::format("[qalvo]invalid period: {}, Use the <get_period_list> function to get the available period",
                               subscription.m_strPeriod));
    }
    subscription.m_meta.m_nMetaId = metaId;
    subscription.m_meta.m_nPeriod = period == kSkewedDayMs ? kDayMs : period;
}

// One end of the region: the open end when the text is empty, else the parsed time text.
void resolveRegionTime(const std::string& text, bool isEnd, const quoter::TimeSeq& openEnd,
                       const QuoteSubscription& subscription, quoter::TimeSeq& time) {
    if (text.empty()) {
        time.m_nTime = openEnd.m_nTime;
        return;
    }
    long long ms = 0;
    if (!parseTimeText(text, isEnd, ms))
        refuse(fmt::format("[qalvo]{}_time ill-formed, meta:{}, market:{}", isEnd ? "end" : "start",
                           subscription.m_meta.m_nMetaId, subscription.m_meta.m_strMarket));
    time.m_nTime = ms;
}

// The subscription of a request, refused (KDError) before anything is made.
std::shared_ptr<QuoteSubscription> subscriptionOfRequest(const bson::BSONObj& meta, const bson::BSONObj& region,
                                                         int count) {
    auto subscription = std::make_shared<QuoteSubscription>();
    QuoteSubscription& s = *subscription;
    kdservice::readParam(meta, "stockCode", s.m_strStockCode);
    kdservice::readParam(meta, "period", s.m_strPeriod);
    kdservice::readParam(region, "startTime", s.m_strStartTime);
    kdservice::readParam(region, "endTime", s.m_strEndTime);
    s.m_nCount = count;
    if (!splitCodeMarket(s.m_strStockCode, s.m_meta.m_strMarket, s.m_meta.m_strCode))
        refuse(fmt::format("[qalvo]invalid stockcode: {}", s.m_strStockCode));
    resolvePeriod(meta, s);
    resolveRegionTime(s.m_strStartTime, false, quoter::TimeSeq::TIME_START, s, s.m_region.m_start);
    resolveRegionTime(s.m_strEndTime, true, quoter::TimeSeq::TIME_LASTED, s, s.m_region.m_end);
    s.m_region.m_nCount = count >= 0 ? count : INT_MAX;
    kdservice::readParam(region, "thousandGearNum", s.m_region.thousandGearNum);
    kdservice::readParam(region, "thousandDetailGear", s.m_region.thousandDetailGear);
    kdservice::readParam(region, "thousandDetailNum", s.m_region.thousandDetailNum);
    return subscription;
}

// What the data source is asked for: history only (1) for a window that ends before the market's
// last trading day, history and realtime (3) for one that reaches it, realtime only (2) for an
// empty window.
quoter::DataDemand demandOf(const QuoteSubscription& subscription) {
    const long long start = subscription.m_region.m_start.m_nTime, end = subscription.m_region.m_end.m_nTime;
    if (end < start || subscription.m_region.m_nCount == 0) return 2;
    return end < kolm::getMarketLastTradeDate(subscription.m_meta.m_strMarket) ? 1 : 3;
}

}  // namespace

bool IPythonApiServer::subscribeQuote(const bson::BSONObj& meta, const bson::BSONObj& region, int count,
                                      long long& subSeq, utils::KDError&, long long, kdservice::ConnectionPtr conn) {
    subSeq = -1;
    const std::shared_ptr<QuoteSubscription> subscription = subscriptionOfRequest(meta, region, count);
    QuoteSubscription& s = *subscription;
    const quoter::DataDemand demand = demandOf(s);
    const std::shared_ptr<IPythonApiServerSession> session = findSession(conn);
    if (!session) return true;
    s.m_nId = session->nextSubscriptionId();
    subSeq = s.m_nId;
    // In the map before the data source is called, so no delivery finds it missing.
    session->addSubscription(s.m_nId, subscription);
    const double started = utils::clockMSec();
    const std::weak_ptr<Session> weakSession = session;
    const std::weak_ptr<Subscription> weakSubscription = subscription;
    const kolm::QuoteCallback onDelivery = session->m_strand.wrap(
        [this, weakSession, weakSubscription](int historyArrived, int dataBackType,
                                              const quoter::QuoterRecords& records) {
            onQuoteData(historyArrived, dataBackType, records, weakSession, weakSubscription);
        });
    s.m_nHandle = kolm::subsribeTickAndWholeQuote(s.m_meta, s.m_region, onDelivery, demand);
    if (s.m_nHandle < 0) {
        session->endSubscription(s.m_nId);
        refuse(fmt::format("[qalvo]subscribe failed, meta:{}, market:{}", s.m_meta.m_nMetaId, s.m_meta.m_strMarket));
    }
    s.m_bSubscribed = true;
    const bool arrived = s.waitForHistory(kHistoryWait);
    const double cost = utils::clockMSec() - started;
    KD_LOG(serverLogger(), arrived ? utils::LOG_INFO : utils::LOG_WARN,
           "IPythonApiServer::subscribeQuote {}, taskID:{}, costTime:{}, stockCode:{}, period:{}, startTime:{}, "
           "endTime:{}, count{}",
           arrived ? "success" : "timeout", s.m_nId, cost, s.m_strStockCode, s.m_strPeriod, s.m_strStartTime,
           s.m_strEndTime, s.m_nCount);
    return true;
}

void IPythonApiServer::onQuoteData(int historyArrived, int dataBackType, const quoter::QuoterRecords& records,
                                   std::weak_ptr<Session> weakSession, std::weak_ptr<Subscription> weakSubscription) {
    const auto subscription = std::dynamic_pointer_cast<QuoteSubscription>(weakSubscription.lock());
    if (!subscription) return;
    // Before the checks below: a delivery that is not pushed still releases the waiting request.
    subscription->noteHistoryArrived(historyArrived);
    if (records.empty() || dataBackType < 1 || dataBackType > 3) return;
    const std::shared_ptr<Session> session = weakSession.lock();
    if (!session) return;
    const int metaId = subscription->m_meta.m_nMetaId;
    std::vector<bson::BSONObj> documents;
    documents.reserve(records.size());
    for (const auto& record : records) documents.push_back(quoteRecordDocument(metaId, record));
    bson::BSONObjBuilder quoteData(512);
    appendRecordList(quoteData, subscription->m_strStockCode, documents);
    pushQuote(subscription->m_nId, historyArrived, dataBackType, subscription->m_meta.m_nPeriod, metaId,
              quoteData.obj(), session->m_pConnection);
}

bool IPythonApiServer::unsubscribeQuote(long long id, long long, kdservice::ConnectionPtr conn) {
    const std::shared_ptr<IPythonApiServerSession> session = findSession(conn);
    if (!session) return true;
    KD_LOG_INFO(serverLogger(), "IPythonApiServer::unsubscribeQuote, taskID:{}", id);
    session->endSubscription(id);
    return true;
}

bool IPythonApiServer::getAllSubscribeQuote(std::vector<int>& result, long long, kdservice::ConnectionPtr conn) {
    const std::shared_ptr<IPythonApiServerSession> session = findSession(conn);
    if (!session) return true;
    for (const long long id : session->subscriptionIds()) result.push_back(static_cast<int>(id));
    return true;
}

}  // namespace se
