// The per-bar order senders of the strategy object.
#include "enginelog.h"
#include "function/pyfunction.h"
#include "motorlib/FormulaEnv.h"
#include "python/markethelpers.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

namespace se {
namespace {

// Futures orders (order types 1000 to 1999, 11 and 12) are sent for the main contract.
bool sendsMainContract(int orderType) { return (orderType >= 1000 && orderType <= 1999) || orderType == 11 || orderType == 12; }

// Arrived data types of a run of bars: history (or a supplement) and realtime records.
constexpr int kHistoryData = 0;
// The senders for live orders act on this value alone. Any other arrived data type leaves the kept
// last-bar orders as they are.
constexpr int kRealtimeData = 1;

}  // namespace

// Gives the code an order goes out with. The record's own code is returned unchanged when the
// order type does not ask for the main contract, when the code does not split into a market and a
// code, or when there is no quote subscriber.
std::string Strategon::orderCodeToSend(const PassorderArguments& record) const {
    if (!sendsMainContract(record.orderType)) return record.orderCode;
    std::string market, code;
    if (!splitStockCode(record.orderCode, market, code) || market.empty() || code.empty()) return record.orderCode;
    // The atomic load takes a reference of its own, so the subscriber stays alive through the
    // lookup even if another thread replaces the member.
    const auto subscriber = std::atomic_load(&m_pQuoteSubscriber);
    if (!subscriber) return record.orderCode;  // the host sets one before it starts a run
    const std::string mainContract = subscriber->getMainContract(market, code);
    // Outside the futures markets the market is put in front of the contract: market "AB" and main
    // contract "xy01" give "ABxy01", while a futures market gives "xy01".
    return isFutureMarket(market) ? mainContract : market + mainContract;
}

// Empty during a backtest, which keeps the senders that go through it from reaching the host's
// trading interface. Callers must test the result before using it.
std::shared_ptr<TradeCommander> Strategon::hostCommander() const {
    if (m_pBackTest) return {};
    return std::atomic_load(&FormulaEnv::s_tradeCommander);
}

// The code is resolved before the request is checked, so a request withdrawn during the lookup
// still stops the order. The flag is set before the commander is fetched: 1 means the request was
// still active, while the return value tells whether the order was handed over.
bool Strategon::sendToHost(PassorderArguments& record, const HostSend& send) {
    const std::string code = orderCodeToSend(record);
    if (!isRequested()) return false;
    record.sentFlag = 1;
    const std::shared_ptr<TradeCommander> commander = hostCommander();
    if (!commander) return false;
    send(*commander, code);
    return true;
}

// Sends one record and files it whatever the outcome, since the result of the send is not used.
// The host is called before the lock is taken, so readers of the trading records do not wait for
// it. The queue, the batch and the trading records share the same object.
template <class Send>
void Strategon::dispatchRecord(const std::shared_ptr<PassorderArguments>& record, int64_t reportTime, Send send) {
    record->sentFlag = 0;
    sendToHost(*record, send);
    boost::unique_lock<boost::shared_mutex> lock(m_tradingRecordsLock);
    record->currentTime = reportTime;
    m_vecTradingRecords.push_back(record);
}

// Apart from the backtest sender, the senders of these queues leave them filled, so running one
// twice without this call sends the orders again. The kept last-bar orders are not touched,
// because they wait for doConditionOrder.
void Strategon::clearOrderQueues() {
    m_mapPassorderArgs.clear();
    m_mapAlgoPassorderArgs.clear();
    m_mapSmartAlgoPassorderArgs.clear();
    m_mapOrderArgs.clear();
    m_mapBacktestPassorderArgs.clear();
}

// An empty batch raises no signal; the result tells the caller whether there is a report to log.
bool Strategon::reportTradingRecords(const TradingRecords& batch) {
    if (batch.empty()) return false;
    m_tradingRecordSignal(m_strRequestId, batch);
    return true;
}

void Strategon::doPassorder() {
    if (m_contextInfo.arrived_data_type != kRealtimeData) return;
    if (m_bStopped) {
        KD_LOG_INFO(engineLogger(), "Strategon::doPassorder skip, formula has been unrequested, requestID:{}", m_strRequestId);
        return;
    }
    TradingRecords batch;
    for (const auto& entry : m_mapPassorderArgs) {
        const std::shared_ptr<PassorderArguments>& r = entry.second;
        // The time is taken before the send starts. Capturing by reference is sound because
        // dispatchRecord runs the function before it returns.
        dispatchRecord(r, nowMilliseconds(), [&r](TradeCommander& commander, const std::string& code) {
            commander.passOrder(r->opType, r->orderType, r->accountID, code, r->prType, r->modelPrice, r->modelVolume,
                                "passorder", r->strategyName, std::string(), r->extraId, r->extraParam);
        });
        batch.push_back(r);
    }
    if (reportTradingRecords(batch))
        KD_LOG_INFO(engineLogger(), "Send Trading Record, passorder, requestId = {}", m_strRequestId);

    // Without this the plain orders would be reported a second time with the algo orders.
    batch.clear();
    for (const auto& entry : m_mapAlgoPassorderArgs) {
        const std::string& algoParam = entry.second.first;
        const std::shared_ptr<PassorderArguments>& r = entry.second.second;
        dispatchRecord(r, nowMilliseconds(), [&r, &algoParam](TradeCommander& commander, const std::string& code) {
            commander.passOrder(r->opType, r->orderType, r->accountID, code, r->prType, r->modelPrice, r->modelVolume,
                                "algo_passorder", r->strategyName, algoParam, r->extraId, r->extraParam);
        });
        batch.push_back(r);
    }
    if (reportTradingRecords(batch))
        KD_LOG_INFO(engineLogger(), "Send Trading  Record, algo passorder, requestId = {}", m_strRequestId);
}

void Strategon::doSmartAlgoPassorder() {
    if (m_contextInfo.arrived_data_type != kRealtimeData) return;
    if (m_bStopped) {
        KD_LOG_INFO(engineLogger(), "Strategon::doSmartAlgoPassorder skip, formula has been unrequested, requestID:{}",
                    m_strRequestId);
        return;
    }
    TradingRecords batch;
    for (const auto& entry : m_mapSmartAlgoPassorderArgs) {
        const boost::shared_ptr<CSmartAlgoParam>& smartParam = entry.second.first;
        const std::shared_ptr<PassorderArguments>& r = entry.second.second;
        // A null parameter set is passed on as null instead of being copied.
        dispatchRecord(r, nowMilliseconds(), [&r, &smartParam](TradeCommander& commander, const std::string& code) {
            // The host gets its own copy of the parameters.
            auto copy = smartParam ? boost::make_shared<CSmartAlgoParam>(*smartParam) : smartParam;
            commander.smartAlgoPassOrder(r->opType, r->orderType, r->accountID, code, r->prType, r->modelPrice,
                                         r->modelVolume, "SMARTALGOPYPASSORDER", r->strategyName, copy, r->extraParam);
        });
        batch.push_back(r);
    }
    if (reportTradingRecords(batch))
        KD_LOG_INFO(engineLogger(), "Send Trading Record, smartalgopassorder, requestId = {}", m_strRequestId);
}

// These orders go out with their code as written, without the main contract lookup, and leave no
// trading record.
void Strategon::doOrder() {
    if (!m_contextInfo.last_bar || m_contextInfo.arrived_data_type != kRealtimeData || m_mapOrderArgs.empty()) return;
    if (m_bStopped) {
        KD_LOG_INFO(engineLogger(), "Strategon::doOrder skip, formula has been unrequested, requestID:{}", m_strRequestId);
        return;
    }
    for (const auto& entry : m_mapOrderArgs) {
        const std::shared_ptr<TradeCommander> commander = hostCommander();
        // Tested for each order, so a request withdrawn during the loop holds back the remaining
        // ones.
        if (!isRequested() || !commander) continue;
        const OrderArguments& order = *entry.second;
        commander->placeOrder(order.opType, order.orderType, order.orderCode, order.orderParam, entry.first, "placeorder");
    }
}

void Strategon::keepLastBarPassorders() {
    const int dataType = m_contextInfo.arrived_data_type;
    const bool lastBar = m_contextInfo.last_bar != 0;
    // A realtime bar replaces what was kept, and a history bar that is not the last drops it. A
    // last history bar adds to it: with A kept and B queued, both remain, whereas on a last
    // realtime bar only B does.
    if (dataType == kRealtimeData || (dataType == kHistoryData && !lastBar)) m_mapLastBarPassorderArgs.clear();
    if (!lastBar || (dataType != kHistoryData && dataType != kRealtimeData)) return;
    for (const auto& entry : m_mapPassorderArgs) {
        const PassorderArguments& queued = *entry.second;
        // A fresh record: sending state, extra id and extra fields start as a new order's.
        auto copy = std::make_shared<PassorderArguments>();
        copy->opType = queued.opType;
        copy->orderType = queued.orderType;
        copy->accountID = queued.accountID;
        copy->orderCode = queued.orderCode;
        copy->prType = queued.prType;
        copy->modelPrice = queued.modelPrice;
        copy->modelVolume = queued.modelVolume;
        copy->strategyName = queued.strategyName;
        copy->formulaName = queued.formulaName;
        copy->currentTime = queued.currentTime;
        // An order already kept under the same key is replaced.
        m_mapLastBarPassorderArgs[entry.first] = std::move(copy);
    }
}

// Sends the orders set aside by keepLastBarPassorders, whatever the arrived data type. A stopped
// strategy returns before the map is emptied.
void Strategon::doConditionOrder() {
    if (!m_contextInfo.last_bar || m_mapLastBarPassorderArgs.empty()) return;
    if (m_bStopped) {
        KD_LOG_INFO(engineLogger(), "Strategon::doConditionOrder skip, formula has been unrequested, requestID:{}",
                    m_strRequestId);
        return;
    }
    TradingRecords batch;
    for (const auto& entry : m_mapLastBarPassorderArgs) {
        const std::shared_ptr<PassorderArguments>& r = entry.second;
        // Condition orders carry the time of the latest tick of the strategy's stock.
        dispatchRecord(r, m_contextInfo.getTickTimetag(), [&r](TradeCommander& commander, const std::string& code) {
            commander.passOrder(r->opType, r->orderType, r->accountID, code, r->prType, r->modelPrice, r->modelVolume,
                                "passorder", r->strategyName, std::string(), 0, bson::BSONObj());
        });
        batch.push_back(r);
    }
    // Emptied so that each kept order is sent once; the batch still holds the records for the
    // report.
    m_mapLastBarPassorderArgs.clear();
    if (reportTradingRecords(batch))
        KD_LOG_INFO(engineLogger(), "Send Trading Record, condition order, requestId = {}", m_strRequestId);
}

// Orders go to the backtest with their own code, without a sent flag or trading record.
void Strategon::doBacktestPassorder() {
    if (m_pBackTest) {
        for (const auto& entry : m_mapBacktestPassorderArgs) {
            const PassorderArguments& r = *entry.second;
            m_pBackTest->passOrder(r.opType, r.orderType, r.accountID, r.orderCode, r.prType, r.modelPrice,
                                   r.modelVolume, "passorder", r.strategyName, std::string(), 0, bson::BSONObj());
        }
    }
    // Done without a backtest too, so that orders do not pile up from bar to bar.
    m_mapBacktestPassorderArgs.clear();
}

}  // namespace se
