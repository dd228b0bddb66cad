// The script's quote subscriptions: single series at the quote subscriber and whole-market pushes
// at the host, each delivered to a script function on "python_work_thread".
#include "enginelog.h"
#include "engineloops.h"
#include "motorlib/DataRequest.h"
#include "motorlib/FormulaEnv.h"
#include "python/owningstrategy.h"
#include "python/pythoniowrapper.h"
#include "python/pythontraceback.h"
#include "python/quoteconverters.h"
#include "python/quotesubscription.h"
#include "python/strategon.h"
#include "python/wholequotesub.h"
#include "quoter/TimeSeq.h"
#include "utils/Log.h"
#include "utils/Uuid.h"

#include <boost/asio/dispatch.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <set>

namespace py = pybind11;

namespace se {
namespace {

// Opens the script's quote subscriptions and carries arriving batches to its functions.
// subscribeQuote asks the quote subscriber for one series and subscribeWholeQuote asks the host
// for one push per market. Both store the subscription in m_mapSubscriptions under a fresh id,
// which unsubscribeQuote takes to end it. The push closures dispatch to g_workLoop, where
// onSubscribedQuote and onWholeQuote check the batch and describe how to convert it, and
// deliverToScript converts it and calls the script under m_formulaLock.
constexpr int kSeriesSubscribeKind = 0;
constexpr int kTickSubscribeKind = 5;
constexpr int kTickMetaId = 3000;
constexpr quoter::DataDemand kSubscriptionDemand = 2;

// The request of a series subscription: from start on, as many records as there are.
std::shared_ptr<quoter::TSMRequest> seriesRequest(const std::string& requestId, const quoter::TSMetaInfo& meta,
                                                  int dividendType, quoter::TimeSeq start) {
    auto request = std::make_shared<quoter::TSMRequest>();
    // Run "r1" asking for code "600000" of market "SH", meta 3000, period 0, gets
    // "r1_SH_600000_3000_0". The dividend type is not part of the id, so two requests that differ
    // only in it carry the same text.
    request->m_strRequestId =
        fmt::format("{}_{}_{}_{}_{}", requestId, meta.m_strMarket, meta.m_strCode, meta.m_nMetaId, meta.m_nPeriod);
    request->m_meta = meta;
    request->m_region.m_start = start;
    request->m_region.m_end = quoter::TimeSeq::TIME_LASTED;
    request->m_region.m_nCount = std::numeric_limits<int>::max();
    request->m_nDividType = dividendType;
    request->m_nDataDemand = kSubscriptionDemand;
    return request;
}

}  // namespace

void QuoteSubscription::unsubscribe() {
    // subscribeQuote stores the subscriber's number here and counts only 1 and above as accepted,
    // so with anything lower there is nothing to cancel.
    if (seq <= 0) return;
    if (const std::shared_ptr<quoter::IQuoteSub> subscriber = DataRequest::getIQuoteSub())
        subscriber->unsubscribe(kSeriesSubscribeKind, seq);
}

void WholeQuoteSub::unsubscribe() {
    const auto unsubscribeHook = FormulaEnv::s_unsubscribeWholeQuote;
    if (!unsubscribeHook) return;
    // Each pair holds the market and the id subscribeHook returned for it; the host is given only
    // the id.
    for (const auto& market : hostIds) unsubscribeHook(market.second);
}

// Returns an id for unsubscribeQuote, or -1 when the meta has no converter or the subscriber gives
// no positive number. The id is drawn here and is not the subscriber's own number, which stays in
// the subscription's seq.
int64_t Strategon::subscribeQuote(const quoter::TSMetaInfo& meta, int dividendType, py::object callback) {
    // Realtime data from the last trading day on; without a calendar, from the latest record.
    quoter::TimeSeq start = quoter::TimeSeq::TIME_LASTED;
    // The atomic load allows another thread to replace the pointer meanwhile, and the local copy
    // keeps the object alive through the calendar call. This subscriber supplies only the dates;
    // the subscription itself goes through DataRequest::getIQuoteSub().
    if (const std::shared_ptr<quoter::IQuoteSub> own = std::atomic_load(&m_pQuoteSubscriber)) {
        const std::vector<int64_t> days = own->getTradingDates(meta.m_strMarket);
        // The last element is taken as the latest day, which relies on the dates being in
        // ascending order.
        if (!days.empty()) start.m_nTime = days.back();
    }
    const auto subscription = boost::make_shared<QuoteSubscription>(
        m_strRequestId, meta, seriesRequest(m_strRequestId, meta, dividendType, start),
        WorkThreadObject(std::move(callback)));
    // onSubscribedQuote drops every batch whose kind has no converter, so such a meta is refused
    // before the subscriber is asked for anything.
    if (!quoteConverterOfKind(meta.m_nMetaId)) {
        KD_LOG_WARN(engineLogger(),
                    "Strategon::subscribeQuote subscribe failed, unsupported meta, requestID: {}, market: {}, "
                    "stockCode: {}, metaID: {}, period: {}",
                    m_strRequestId, meta.m_strMarket, meta.m_strCode, meta.m_nMetaId, meta.m_nPeriod);
        return -1;
    }
    KD_LOG_INFO(engineLogger(),
                "Strategon::subscribeQuote subscribe, requestID: {}, market: {}, stockCode: {}, metaID: {}, period: {}",
                m_strRequestId, meta.m_strMarket, meta.m_strCode, meta.m_nMetaId, meta.m_nPeriod);
    // The subscriber's threads hand each batch to the work thread (at once when they are it); the
    // batch holds only a weak reference, so a dropped subscription receives nothing.
    const boost::weak_ptr<Subscription> weak = subscription;
    // The closure carries the run's id instead of a pointer to the strategy; onSubscribedQuote
    // looks the strategy up when the batch is handled, so a pending batch does not prolong its
    // life.
    const std::string requestId = m_strRequestId;
    const quoter::IQuoteSub::DataCallback onBatch = [requestId, weak](int historyArrived, int dataBackType,
                                                                      const quoter::QuoterRecords& records) {
        // Everything is captured by value because a queued batch runs after the subscriber's call
        // has returned, when its reference to records may no longer be valid.
        boost::asio::dispatch(g_workLoop, [requestId, weak, historyArrived, dataBackType, records] {
            onSubscribedQuote(requestId, weak, historyArrived, dataBackType, records);
        });
    };
    const int64_t id = utils::genUUID();
    if (const std::shared_ptr<quoter::IQuoteSub> subscriber = DataRequest::getIQuoteSub()) {
        // A batch may arrive before this call returns. The local subscription pointer keeps the
        // weak reference valid until then, although the map does not hold the subscription yet.
        subscription->seq = meta.m_nMetaId == kTickMetaId
                                ? subscriber->subscribeTick(kTickSubscribeKind, subscription->request, onBatch)
                                : subscriber->subscribe(kSeriesSubscribeKind, subscription->request, onBatch);
    }
    if (subscription->seq < 1) {
        KD_LOG_INFO(engineLogger(),
                    "subscribeQuote, subscribe failed, requestID: {}, market: {}, stockCode: {}, metaID: {}, period: {}",
                    m_strRequestId, meta.m_strMarket, meta.m_strCode, meta.m_nMetaId, meta.m_nPeriod);
        return -1;
    }
    // Locked only for the insertion. The subscriber is called without the lock, since a batch
    // dispatched at once can run script code that subscribes or unsubscribes and needs the same
    // lock.
    boost::unique_lock<boost::shared_mutex> lock(m_subscriptionsLock);
    m_mapSubscriptions[id] = subscription;
    return id;
}

// Entries without a dot name whole markets, the others single codes. {"SH", "600000.SH",
// "000001.SZ"} gives marketCodes {"SH": {}, "SZ": {"000001"}} and therefore two host
// subscriptions. The whole markets are collected first so that the order of the entries does not
// matter.
int64_t Strategon::subscribeWholeQuote(const std::vector<std::string>& codes, py::object callback) {
    const auto subscribeHook = FormulaEnv::s_subscribeWholeQuote;
    if (!subscribeHook) return -1;
    const auto subscription = boost::make_shared<WholeQuoteSub>(WorkThreadObject(std::move(callback)));
    std::set<std::string> wholeMarkets;
    for (const std::string& entry : codes) {
        if (entry.find('.') != std::string::npos) continue;
        wholeMarkets.insert(entry);
        // The lookup is there for its side effect of creating an empty set, which onWholeQuote
        // reads as no filter.
        subscription->marketCodes[entry];
    }
    for (const std::string& entry : codes) {
        // The last dot separates the market, so "A.B.SH" is code "A.B" in market "SH".
        const size_t dot = entry.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string market = entry.substr(dot + 1);
        // A code from a market that was asked for whole is left out: it would make the set
        // non-empty and narrow the market down to that code.
        if (wholeMarkets.count(market) == 0) subscription->marketCodes[market].insert(entry.substr(0, dot));
    }
    const std::weak_ptr<Strategon> strategy = weak_from_this();
    const boost::weak_ptr<Subscription> weak = subscription;
    // Subscribing starts only once marketCodes is complete, because a push dispatched at once
    // already reads it in onWholeQuote.
    for (const auto& market : subscription->marketCodes) {
        const std::string name = market.first;
        // The strategy is held weakly as well, so the host's callback does not keep it alive; a
        // batch that runs after its end is dropped.
        const FormulaEnv::WholeQuoteCallback onBatch =
            [strategy, weak, name](const std::vector<std::string>&, const std::vector<std::string>& batchCodes,
                                   const std::vector<std::shared_ptr<quoter::QuoterAllData>>& records) {
                boost::asio::dispatch(g_workLoop, [strategy, weak, name, batchCodes, records] {
                    if (const std::shared_ptr<Strategon> self = strategy.lock())
                        self->onWholeQuote(batchCodes, records, weak, name);
                });
            };
        subscription->hostIds.emplace_back(name, subscribeHook(name, onBatch));
    }
    const int64_t id = utils::genUUID();
    boost::unique_lock<boost::shared_mutex> lock(m_subscriptionsLock);
    m_mapSubscriptions[id] = subscription;
    return id;
}

bool Strategon::unsubscribeQuote(int64_t id) {
    boost::shared_ptr<Subscription> dropped;  // destroyed after the lock, unless a callback holds it
    boost::unique_lock<boost::shared_mutex> lock(m_subscriptionsLock);
    const auto found = m_mapSubscriptions.find(id);
    if (found == m_mapSubscriptions.end() || !found->second) return false;
    // Cancelled while the lock is held and before the erase, so of two callers with the same id
    // the second finds no entry and returns false.
    found->second->unsubscribe();
    dropped = std::move(found->second);
    m_mapSubscriptions.erase(found);
    return true;
}

void Strategon::onSubscribedQuote(const std::string& requestId, const boost::weak_ptr<Subscription>& subscription,
                                  int, int dataBackType, const quoter::QuoterRecords& records) {
    // This strong reference lasts for the whole delivery, so the callback stays valid even if the
    // script unsubscribes from within it.
    const boost::shared_ptr<QuoteSubscription> held = boost::dynamic_pointer_cast<QuoteSubscription>(subscription.lock());
    if (!held) return;
    const std::shared_ptr<Strategon> strategy = owningStrategy(requestId);
    if (!strategy || records.empty()) return;
    // Only types 1, 2 and 3 reach the script; a batch of type 0 or 4 is dropped.
    if (dataBackType < 1 || dataBackType > 3) return;
    const QuoteConverter convert = quoteConverterOfKind(held->meta.m_nMetaId);
    if (!convert) return;
    // The conversion is passed as a function so that the Python objects are built under
    // m_formulaLock and a failure in it is reported like a script error.
    strategy->deliverToScript(held->callback, [&] { return convert(records, held->meta.m_nPeriod); });
}

void Strategon::onWholeQuote(const std::vector<std::string>& codes,
                             const std::vector<std::shared_ptr<quoter::QuoterAllData>>& records,
                             const boost::weak_ptr<Subscription>& subscription, const std::string& market) {
    const boost::shared_ptr<WholeQuoteSub> held = boost::dynamic_pointer_cast<WholeQuoteSub>(subscription.lock());
    // codes[i] belongs to records[i]. With unequal lengths the pairing is unknown, so the whole
    // batch is dropped.
    if (!held || records.empty() || codes.size() != records.size()) return;
    const auto wanted = held->marketCodes.find(market);
    if (wanted == held->marketCodes.end()) return;
    const std::set<std::string>& only = wanted->second;
    deliverToScript(held->callback, [&]() -> py::object {
        py::dict quotes;
        const auto add = [&](size_t i) { quotes[py::str(codes[i] + "." + market)] = wholeQuoteToPython(records[i]); };
        if (only.empty()) {
            for (size_t i = 0; i < codes.size(); ++i) add(i);  // a code met twice keeps its later record
        } else if (std::is_sorted(codes.begin(), codes.end())) {
            // One pass over both sorted sides; a code met twice in a row keeps its first record.
            auto next = only.begin();
            // With only {"000002", "000005"} and codes {"000001", "000002", "000002", "000005"},
            // index 0 is skipped, index 1 is added and moves next to "000005", index 2 is now
            // smaller and skipped, and index 3 is added.
            for (size_t i = 0; i < codes.size() && next != only.end();) {
                if (*next == codes[i]) {
                    add(i);
                    ++next;
                    ++i;
                } else if (*next < codes[i]) {
                    ++next;
                } else {
                    ++i;
                }
            }
        } else {
            // A host that sends its codes unsorted: each looked up; a code met twice keeps its first record.
            for (size_t i = 0; i < codes.size(); ++i)
                if (only.count(codes[i]) != 0 && !quotes.contains(py::str(codes[i] + "." + market))) add(i);
        }
        // A null object tells deliverToScript that nothing matched, so the script is not called
        // with an empty dict.
        if (quotes.empty()) return py::object();
        return std::move(quotes);
    });
}

void Strategon::deliverToScript(const WorkThreadObject& callback, const std::function<py::object()>& build) {
    // Taken outside the try block, so the lock is still held in the handlers, where the Python
    // error is read and formatted.
    boost::lock_guard<FormulaLock> lock(m_formulaLock);
    try {
        const py::object argument = build();
        if (!argument || !callback) return;
        // The wrapper is one shared instance, so its target is set before each call to send the
        // script's output to this strategy's redirect.
        PythonIOWrapper::instance().setTarget(m_pStdIoRedirect);
        callback.get()(argument);
    } catch (const py::error_already_set& error) {
        const std::string message = fetchError(error, false);
        const std::string traceback = formatTraceback(error);
        // The traceback is preferred, and the plain message is sent only when no traceback could
        // be formatted.
        DataRequest::sendMessage(kScriptErrorMessage, traceback.empty() ? message : traceback);
    } catch (const std::exception& error) {
        DataRequest::sendMessage(kScriptErrorMessage, error.what());
    } catch (...) {
        DataRequest::sendMessage(kScriptErrorMessage, "Unknown error");
    }
}

}  // namespace se
