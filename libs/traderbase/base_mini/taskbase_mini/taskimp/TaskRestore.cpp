/*
 * Rebuilds a task's order book from its stored orders and squares it with what the host holds.
 * load() fills the book, the dealt volumes and the finished and unreconciled sets, then settles
 * the task's status. When an account is ready, the two onAccountInited methods match the host's
 * records to the book by order number: a match is resumed, and an unreconciled order of that
 * account without one is closed as lost. The book is guarded by m_mutexOrders, which is taken
 * before the lock of a single record.
 */
#include "taskimp/TaskImp.h"

#include "basetask/BusinessNum.h"
#include "basetask/TaskLog.h"
#include "commontradefunc/CommonTradeFunc.h"
#include "taskimp/OrderNumber.h"

#include "recordhub/AccountData.h"
#include "recordhub/DataHelper.h"
#include "recordhub/OrderDetailHelper.h"
#include "recordhub/TradeRules.h"

#include <boost/asio/post.hpp>
#include <boost/bind/bind.hpp>
#include <boost/thread/locks.hpp>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

namespace kdservice {

namespace {

const char* const TEXT_ORDER_NOT_AT_HOST = "柜台无此委托";

}  // namespace

void TaskImp::load() {
    int64_t ordered = 0;
    {
        std::unique_lock<boost::shared_mutex> lock(m_mutexOrders);
        std::vector<boost::shared_ptr<COrderInfo>> stored;
        {
            IData::Lock detailLock(*m_taskDetail);
            // The list is copied so that the task's own lock is released before the orders are
            // locked one by one.
            stored = m_taskDetail->m_vOrders;
        }
        for (const auto& order : stored) {
            if (!order) continue;
            IData::Lock orderLock(*order);
            // Without this tag an order is left out of the book and of the ordered volume.
            if (!order->m_zuTag) continue;
            const uint64_t number = orderNumberLocked(*order);
            m_mapOrders.emplace(number, order);
            m_mapDealtVolume.update(number, order->m_nDealtVolume);
            // A stored order that was already final counts as finished again, so that a restored
            // task can tell that all its orders are over.
            if (COrderDetailHelper::completed(order))
                m_setFinished.insert(order->getHashKey(0));
            else
                m_setUnreconciled.insert(number);
            ordered += order->m_nVolume;
        }
        // A task with m_bTaskIdFromTag set keeps its stored m_nBusinessNum; for the others it is
        // summed again from the orders just restored.
        if (!m_taskDetail->m_bTaskIdFromTag) {
            IData::Lock detailLock(*m_taskDetail);
            m_taskDetail->m_nBusinessNum = saturatedBusinessNum(m_mapDealtVolume.sum());
        }
    }
    const auto& params = m_taskDetail->m_params;
    const bool autoRun = !params.empty() && params.front() && params.front()->m_bAutoRun;
    // A running task comes back paused unless m_bAutoRun or m_bTaskIdFromTag is set, so it does
    // not trade on unasked. A paused task with m_bAutoRun is started here.
    if (status() == TASK_STATUS_RUNNING) {
        if (!m_taskDetail->m_bTaskIdFromTag && !autoRun) setStatus(TASK_STATUS_PAUSED);
    } else if (status() == TASK_STATUS_PAUSED && autoRun) {
        setStatus(TASK_STATUS_RUNNING);
        run();
    }
    int64_t total = 0;
    for (const auto& param : params)
        if (param) total += param->m_nVolume;
    int64_t business = 0;
    int status = 0;
    int cancelTime = 0;
    {
        // The three values are read under one lock so that they belong to the same state of the
        // task.
        IData::Lock detailLock(*m_taskDetail);
        business = m_taskDetail->m_nBusinessNum;
        status = m_taskDetail->m_eStatus;
        cancelTime = m_taskDetail->m_cancelTime;
    }
    // The task is complete when the dealt volume covers both what was ordered and what was
    // planned. With 1000 planned and orders of 600 and 400 fully dealt, 1000 meets both; with 900
    // dealt the status stays. The test against 0 keeps a task without orders and volume from
    // completing on 0 >= 0.
    if (business >= ordered && business >= total && business != 0 && status != TASK_STATUS_COMPLETED &&
        cancelTime == INT_MAX) {
        KD_TASK_LOG(utils::LOG_INFO, "kdservice::TaskImp::load", m_strLogTag, "task load update complete, {0}->{1}",
                    status, int(TASK_STATUS_COMPLETED));
        setStatus(TASK_STATUS_COMPLETED, true);
        save();
    }
    report();
}

void TaskImp::onAccountInited(boost::shared_ptr<CAccountInfo> account) {
    bool finished = false;
    {
        boost::shared_lock<boost::shared_mutex> lock(m_mutexOrders);
        finished = allOrdersFinished();
    }
    const int status = this->status();
    // A task that has ended and whose orders are all over has nothing to match, so it is only
    // wound up, and that is posted so that complete() runs on the strand.
    if (finished && (status == TASK_STATUS_COMPLETED || status == TASK_STATUS_STOPPED ||
                     status == TASK_STATUS_EXCEPTION_STOPPED || status == TASK_STATUS_DROPPED)) {
        boost::asio::post(*m_strand, boost::bind(&TaskImp::complete, self()));
        return;
    }
    if (!account) return;
    const auto accountData = m_pDataCenter->getAccountData(account->getHashKey(0));
    if (!accountData) return;
    std::vector<boost::shared_ptr<COrderDetailV2>> records;
    accountData->getDatas(records);
    // Sorted by order number like the book, which the merge in the other overload depends on.
    // Records without a task tag cannot be matched and are left out.
    std::map<uint64_t, boost::shared_ptr<COrderDetailV2>> details;
    for (const auto& record : records) {
        if (!record) continue;
        IData::Lock lock(*record);
        if (record->m_taskTag) details.emplace(static_cast<uint64_t>(record->m_taskTag->m_nOrderNumber), record);
    }
    onAccountInited(accountData, details);
}

void TaskImp::onAccountInited(boost::shared_ptr<CAccountData> accountData,
                              const std::map<uint64_t, boost::shared_ptr<COrderDetailV2>>& details) {
    std::vector<boost::shared_ptr<COrderInfo>> lost;
    {
        boost::shared_lock<boost::shared_mutex> lock(m_mutexOrders);
        auto order = m_mapOrders.begin();
        auto detail = details.begin();
        // Both maps ascend by order number, so one pass finds the common ones. With 3, 5, 8 in the
        // book and 5, 8, 9 at the host, 3 is passed over, 5 and 8 are resumed, and the loop ends
        // with the book.
        while (order != m_mapOrders.end() && detail != details.end()) {
            if (order->first < detail->first) {
                ++order;
            } else if (detail->first < order->first) {
                ++detail;
            } else {
                resumeOrder(order->second, detail->second, accountData);
                ++order;
                ++detail;
            }
        }
        // The restored orders of this account are reconciled now; those the host does not hold
        // are lost. Like the finished orders, the set is only written on the strand.
        const auto account = accountData->getAccountInfo();
        const uint64_t accountKey = account ? account->getHashKey(0) : 0;
        const auto ofAccount = [accountKey](const COrderInfo& order) {
            IData::Lock orderLock(order);
            // An order without an account belongs to none and stays unreconciled.
            return order.m_accountInfo && order.m_accountInfo->getHashKey(0) == accountKey;
        };
        for (auto number = m_setUnreconciled.begin(); number != m_setUnreconciled.end();) {
            const auto found = m_mapOrders.find(*number);
            // An order of another account stays in the set until that account is ready; judging it
            // now would call it lost only because this account's records do not hold it.
            if (found != m_mapOrders.end() && !ofAccount(*found->second)) {
                ++number;
                continue;
            }
            if (found != m_mapOrders.end() && !details.count(*number)) lost.push_back(found->second);
            // A number leaves the set whether it was matched, lost or is no longer in the book, so
            // a later call for the same account does not judge it again. erase returns the next
            // position, which keeps the loop valid.
            number = m_setUnreconciled.erase(number);
        }
    }
    // Done after the book's lock is released, because each lost order is locked, logged and saved.
    for (const auto& order : lost) dropLostOrder(order);
    report();
}

void TaskImp::dropLostOrder(const boost::shared_ptr<COrderInfo>& order) {
    uint64_t hashKey = 0;
    {
        IData::Lock lock(*order);
        order->m_nErrorId = CCommonTradeFunc::ERROR_ORDER_NOT_AT_HOST;
        order->m_strErrorMsg = TEXT_ORDER_NOT_AT_HOST;
        // The completion time is what makes the order final; the error id and text tell why.
        order->m_dCompleteTime = double(m_pPrimitive->getCurrentTime());
        hashKey = order->getHashKey(0);
    }
    noteFinished(hashKey);
    KD_TASK_LOG(utils::LOG_WARN, "kdservice::TaskImp::onAccountInited", m_strLogTag,
                "restored order not at the host, final: {0}", COrderDetailHelper::getLogString(order));
    saveOrder(order);
}

void TaskImp::resumeOrder(boost::shared_ptr<COrderInfo> order, boost::shared_ptr<COrderDetailV2> detail,
                          boost::shared_ptr<CAccountData> accountData) {
    // The host's record is read under its lock: the host may still be writing it.
    const auto current = boost::dynamic_pointer_cast<COrderDetailV2>(detail->copy());
    {
        IData::Lock lock(*order);
        if (!order->m_orderTag) order->m_orderTag = boost::make_shared<COrderTag>();
        order->m_orderTag->m_strOrderSysID = current->m_strOrderSysID;
    }
    const bool special = isSpecialKind(current->m_nMarketType, current->m_strCode);
    const int status = current->m_eOrderStatus;
    // An order of a special kind counts as over with its whole original volume dealt, unless its
    // status is one of these two. An original volume of 500 with 0 traded is booked as 500.
    const bool final = special && status != ENTRUST_STATUS_JUNK && status != ENTRUST_STATUS_255;
    bool finished = false;
    uint64_t number = 0;
    uint64_t hashKey = 0;
    int dealt = 0;
    {
        IData::Lock lock(*order);
        const auto futures = boost::dynamic_pointer_cast<CFtOrderDetail>(current);
        // The reference number is filled in only while it is still INT_MAX, so one already known
        // is not overwritten.
        if (order->m_accountInfo && isChinaFutureRefBrokerType(order->m_accountInfo->m_nBrokerType) &&
            order->m_orderTag->m_nRefNumber == INT_MAX && futures)
            order->m_orderTag->m_nRefNumber = futures->m_nRefNumber;
        // The larger figure wins, so the dealt volume does not go back: 300 stored against 200
        // from the host stays 300.
        order->m_nDealtVolume =
            final ? current->m_nVolumeTotalOriginal : std::max(order->m_nDealtVolume, current->m_nVolumeTraded);
        number = orderNumberLocked(*order);
        hashKey = order->getHashKey(0);
        dealt = order->m_nDealtVolume;
        finished = final || COrderDetailHelper::completed(current);
        // An order that already had its end keeps its own completion time.
        if (finished && !COrderDetailHelper::completed(order))
            order->m_dCompleteTime = double(static_cast<int>(m_pPrimitive->getCurrentTime()));
    }
    // The caller holds the book's lock shared; the dealt volumes and finished orders are only
    // written on the strand, where this runs.
    m_mapDealtVolume.update(number, dealt);
    // Only an order that is still open is brought up to date from the account's deals.
    if (finished)
        m_setFinished.insert(hashKey);
    else
        DataHelper::updateOrderByDeal(accountData, order);
}

}  // namespace kdservice
