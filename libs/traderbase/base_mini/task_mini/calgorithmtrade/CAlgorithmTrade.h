#pragma once
// The algorithmic trade driver of a task: it places the task's target volume of one instrument in
// slices on a repeating timer (each slice is CCommonTradeFunc::algorithmTrade, or randomTrade or
// twapTrade for a task tagged with those sliced order types), holds the first
// slice back until the valid-time window opens, a trigger price or a tick volume allows it, ends
// the task when the window is over or the slice function says so, and follows every order after
// it was sent: replies and updates, completion, junk and fatal errors, a cancel watch per working
// order with retries, and one re-dispatch of an unfilled rest.
//
// Owned by a boost::shared_ptr (its logic holds it); every timer, subscription and callback it
// registers binds a shared pointer to it. Everything runs on the task strand; m_mutex (recursive)
// guards the order maps, the operation list and the tick marks, since an order reply can arrive
// while a slice on the same thread holds it.
#include "calgorithmtrade/CTrade.h"

#include "basetask/OrderCallback.h"

#include "corerecs/PriceData.h"
#include "corerecs/TradeCodes.h"
#include "utils/KDError.h"

#include <boost/enable_shared_from_this.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>

namespace kdservice {

class CAlgorithmTrade : public CTrade, public boost::enable_shared_from_this<CAlgorithmTrade> {
public:
    // The data type of the driver's records and the period used in place of one of 0 ms or less.
    static constexpr int DATA_TYPE = 532;
    static constexpr int FALLBACK_PERIOD_MS = 1000;

    CAlgorithmTrade();
    ~CAlgorithmTrade() override = default;
    using CTrade::codeTag;

    // Takes the first parameter, the task's orders, the quote and the task's pushes, then starts
    // now or arms a one-shot timer for the start of the valid-time window.
    void init(const boost::shared_ptr<CCodeOrderParamList>& params) override;

private:
    friend struct CAlgorithmTradeTestAccess;
    using OrderBook = std::map<uint64_t, boost::shared_ptr<COrderInfo>>;

    boost::shared_ptr<CAlgorithmTrade> self() { return shared_from_this(); }

    // Slices (one tick, the quote push, the exchange-status push).
    void start();
    void onTimer();
    void onPriceData(const boost::shared_ptr<CPriceData>& quote);
    void onExchangeStatus(const boost::shared_ptr<IData>& push);
    std::string codeTag() const;
    void destory();

    // Order tracking.
    void onOrderCallback(const boost::shared_ptr<IData>& reply, const utils::KDError& error);
    void onOrderInfo(const boost::shared_ptr<IData>& push);
    void onCancelTimer(boost::shared_ptr<COrderInfo> order);
    void onCancelCallback(const boost::shared_ptr<IData>& reply, const utils::KDError& error);
    void onCancelError(const boost::shared_ptr<IData>& push);
    void startCancelTimer(const boost::shared_ptr<COrderInfo>& order, const std::string& reason);

    // Steps of a tick: whether the first slice may go (trigger, tick volume); the reason it is
    // held back and the end of the window; the slice itself.
    bool startConditionsHold() const;
    void reportHeldBack(const boost::shared_ptr<TaskImp>& task);
    void runSlice(const boost::shared_ptr<TaskImp>& task);
    // One slice by the slicer of the task's order type, under m_mutex.
    std::string slice(const boost::shared_ptr<TaskImp>& task, int& result, boost::shared_ptr<COrderInfo>& order,
                      std::vector<SOperation>& operations);
    // The order's effect on its operation, under m_mutex.
    void recalculate(const boost::shared_ptr<COrderInfo>& order);
    // The cancel watch and the re-dispatch of an update without error, under m_mutex.
    void watchForCancel(const boost::shared_ptr<COrderInfo>& order);
    void dispatchUndealt(const boost::shared_ptr<COrderInfo>& order, const boost::shared_ptr<TaskImp>& task);
    // A timer period in milliseconds: one of 0 or less becomes FALLBACK_PERIOD_MS, with one WARN
    // line per driver, so that a zero interval cannot spin on the task strand.
    int timerPeriod(double seconds, const char* what);
    // The task while it lives; else an ERROR line "task is NULL" for the operation and empty.
    boost::shared_ptr<TaskImp> lockTask(const char* operation) const;
    // The order callback bound to this driver.
    TaskOrderCallback orderCallback();

    std::recursive_mutex m_mutex;
    bool m_bOrdered = false;
    bool m_bStarted = false;
    OrderBook m_mapOrders;
    OrderBook m_mapCancelOrders;  // orders whose cancel watch was armed; never shrinks
    boost::shared_ptr<CCodeOrderParam> m_param;
    boost::shared_ptr<CPriceData> m_price;
    boost::shared_ptr<CPriceData> m_prePrice;
    std::map<int, bool> m_mapTickOrdered;  // tick keys in which a slice ran (volume type 13)
    bool m_bExchangeRestarted = false;
    std::vector<SOperation> m_vecOperations;
    std::map<int, std::map<int, utils::TStringMapSum<int>>> m_mapOperationVolumes;
    bool m_bPeriodWarned = false;
    int m_nOrderType = ORDER_TYPE_ALGORITHM;  // of the task's tag, read at init: which slicer slices
    std::minstd_rand m_random{std::random_device{}()};  // the random and time-weighted slicers' draws
};

}  // namespace kdservice
