// The host's trade pushes to a strategy: login status, accounts, tasks, orders, deals, positions
// and order errors, kept in the push caches or handed to the script's callbacks.
#include "enginelog.h"
#include "engineloops.h"
#include "python/pythoniowrapper.h"
#include "python/strategon.h"
#include "python/tradeobjects.h"
#include "utils/Encoding.h"
#include "utils/Hash.h"
#include "utils/Log.h"

#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

namespace py = pybind11;

namespace se {
namespace {

using ExclusiveLock = boost::unique_lock<boost::shared_mutex>;

// The sender's remark kept in the record's tag; empty without a tag.
template <class Record>
std::string tagRemark(const Record& record) {
    return record.m_zuTag ? record.m_zuTag->m_strRemark : std::string();
}

// The cache key of an order: its exchange and its reference, or its exchange order number when
// the sender gave no reference.
std::string orderKey(const COrderDetail& order) {
    // A reference of 0 or below counts as none: on exchange SH, reference 42 gives "SH____42", and
    // reference 0 with order number A7 gives "SH____A7".
    return order.m_strExchangeID + "____" + (order.m_nRef > 0 ? std::to_string(order.m_nRef) : order.m_strOrderSysID);
}

// A copy of an account in its own class: a credit account (broker type 3) as the larger record.
boost::shared_ptr<CAccountDetail> copyAccount(const CAccountDetail& account) {
    if (account.m_nBrokerType != BROKER_TYPE_CREDIT) return boost::make_shared<CAccountDetail>(account);
    // The pointer form of dynamic_cast yields null instead of throwing, so a record marked as
    // credit but built as the plain class falls through to the conversion below.
    if (const auto* credit = dynamic_cast<const CCreditAccountDetail*>(&account))
        return boost::make_shared<CCreditAccountDetail>(*credit);
    auto credit = boost::make_shared<CCreditAccountDetail>();
    // The cast picks the base class assignment, which fills the shared members and leaves the
    // credit members as default construction set them.
    static_cast<CAccountDetail&>(*credit) = account;
    return credit;
}

}  // namespace

// Runs call with the script function of slot and the strategy's context, at once on the work
// thread and posted to it from other threads. slot is a pointer to member, so the function is
// looked up when the run begins and not when the push arrives. Errors of the script end here as
// output lines that begin with name.
void Strategon::callTradeCallback(const std::string& name, WorkThreadObject Strategon::*slot,
                                  std::function<void(const py::object&, const py::object&)> call) {
    // The closure holds a share of the strategy and its own name and call, so they outlive a push
    // that returns before the posted run.
    auto run = [self = shared_from_this(), name, slot, call = std::move(call)] {
        const WorkThreadObject& function = (*self).*slot;
        // Asked again here because the strategy may have stopped while the run waited in the loop;
        // a script without this callback also ends here.
        if (!function || self->m_bStopped) return;
        boost::lock_guard<FormulaLock> lock(self->m_formulaLock);
        // The wrapper is one shared instance, so it is pointed at this strategy's redirect before
        // its script can print.
        PythonIOWrapper::instance().setTarget(self->m_pStdIoRedirect);
        try {
            call(function.get(), self->m_pyContext.get());
        } catch (const py::error_already_set& error) {
            // error_already_set derives from std::exception, so this handler has to come first for
            // fetchError to get the Python error.
            self->sendOutputInfo(name + " error:" + self->fetchError(error, false), STD_DATA_ERROR);
        } catch (const std::exception& error) {
            self->sendOutputInfo(name + " error:" + error.what(), STD_DATA_ERROR);
        } catch (...) {
            // Nothing may leave the closure: an exception out of a posted handler would come out
            // of the loop's run call on the work thread.
            self->sendOutputInfo(name + " error:Unknown error", STD_DATA_ERROR);
        }
    };
    // The interpreter belongs to the work thread.
    if (g_workLoop.get_executor().running_in_this_thread())
        run();
    else
        boost::asio::post(g_workLoop, std::move(run));
}

void Strategon::onSubscribeLoginStatus(const int& status) {
    if (m_bStopped || !m_bAutoTradeCallback) return;  // cache mode keeps no login status
    // Copied because the reference may no longer be valid when a posted run reads it.
    const int value = status;
    callTradeCallback("login_callback", &Strategon::m_loginCallback,
                      [value](const py::object& function, const py::object& context) { function(context, value); });
}

void Strategon::onSubscribeAccount(boost::shared_ptr<CAccountDetail> account) {
    if (m_bStopped || !account) return;
    // Made before the mode is chosen: the cache and a posted run both keep the record after the
    // host's push has returned.
    const boost::shared_ptr<CAccountDetail> copy = copyAccount(*account);
    if (!m_bAutoTradeCallback) {
        ExclusiveLock lock(m_accountPushLock);
        m_accountPushCache[utils::hash(copy->m_strAccountKey)] = copy;
        return;
    }
    callTradeCallback("account_callback", &Strategon::m_accountCallback,
                      [copy](const py::object& function, const py::object& context) {
                          // The Python object is built inside the closure, since that part runs on
                          // the work thread with the formula lock held.
                          function(context, accountObject(*copy));
                      });
}

void Strategon::onSubscribeTask(boost::shared_ptr<CTaskDetail> task) {
    if (m_bStopped || !task) return;
    auto copy = boost::make_shared<CTaskDetail>(*task);
    if (copy->m_zuTag) {
        copy->m_strRemark = copy->m_zuTag->m_strRemark;
        copy->m_eOrderType = copy->m_zuTag->m_eOrderType;
        copy->m_eOperationType = copy->m_zuTag->m_eOperationType;
    }
    if (!m_bAutoTradeCallback) return;  // cache mode keeps no tasks
    callTradeCallback("task_callback", &Strategon::m_taskCallback,
                      [copy](const py::object& function, const py::object& context) {
                          // The temporary gives Python a record of its own, so what the script
                          // writes to it does not reach copy.
                          function(context, CTaskDetail(*copy));
                      });
}

void Strategon::onSubscribeOrder(boost::shared_ptr<COrderDetail> order) {
    if (m_bStopped || !order) return;
    // Just for the log: a record without a tag logs an empty remark here even when its own
    // m_strRemark, which the copy keeps, is set.
    const std::string remark = tagRemark(*order);
    KD_LOG_INFO(engineLogger(),
                ">>> [PYTHON PASSORDER] [ACCT|{}] python push order, InstrumentID:{}.{}, Ref:{}, OrderSysID:{}, "
                "Remark:{}, reqid:{}",
                order->m_strAccountID, order->m_strInstrumentID, order->m_strExchangeID, order->m_nRef,
                order->m_strOrderSysID, remark, m_strRequestId);
    auto copy = boost::make_shared<COrderDetail>(*order);
    // The tag itself stays shared with the host's record, as copying the order copies just the
    // pointer.
    if (copy->m_zuTag) {
        copy->m_strRemark = copy->m_zuTag->m_strRemark;
        copy->m_strOrderStrategyType = copy->m_zuTag->m_strOrderStrategyType;
        copy->m_nOpType = copy->m_zuTag->m_nOpType;
        copy->m_strSource = copy->m_zuTag->m_strSource;
    }
    if (!m_bAutoTradeCallback) {
        {
            ExclusiveLock lock(m_orderPushLock);
            m_orderPushCache[utils::hash(orderKey(*copy))] = copy;  // the latest state of an order wins
        }
        KD_LOG_INFO(engineLogger(), ">>> [PYTHON PASSORDER] [ACCT|{}] python push order data to cache : [{}]",
                    copy->m_strAccountID, remark);
        return;
    }
    callTradeCallback("order_callback", &Strategon::m_orderCallback,
                      [copy](const py::object& function, const py::object& context) {
                          function(context, tradeRecordObject(*copy));
                      });
}

void Strategon::onSubscribeDeal(boost::shared_ptr<CDealDetail> deal) {
    if (m_bStopped || !deal) return;
    KD_LOG_INFO(engineLogger(),
                ">>> [PYTHON PASSORDER] [ACCT|{}] python push deal, InstrumentID:{}.{}, TradeID:{}, Ref:{}, "
                "OrderSysID:{}, Remark:{}, reqid:{}",
                deal->m_strAccountID, deal->m_strInstrumentID, deal->m_strExchangeID, deal->m_strTradeID, deal->m_nRef,
                deal->m_strOrderSysID, tagRemark(*deal), m_strRequestId);
    auto copy = boost::make_shared<CDealDetail>(*deal);
    if (copy->m_zuTag) {
        copy->m_strRemark = copy->m_zuTag->m_strRemark;
        copy->m_strOrderStrategyType = copy->m_zuTag->m_strOrderStrategyType;
        copy->m_strSource = copy->m_zuTag->m_strSource;
    }
    if (!m_bAutoTradeCallback) {
        ExclusiveLock lock(m_dealPushLock);
        m_dealPushCache.push_back(copy);  // every deal, a repeated one too
        return;
    }
    callTradeCallback("deal_callback", &Strategon::m_dealCallback,
                      [copy](const py::object& function, const py::object& context) {
                          function(context, tradeRecordObject(*copy));
                      });
}

// Tells whether a push is worth delivering, and records it as a side effect. Two filters follow
// each other: content equal to the last push is dropped, then a push that alters neither m_nVolume
// nor m_nCanUseVolume. With 500 held and 300 usable, a push that changes just the price passes the
// first and fails the second; one with 200 usable passes both.
bool Strategon::positionChanged(const CPositionDetail& position) {
    const std::string instrument = position.m_strInstrumentID + "." + position.m_strExchangeID;
    // The last push per account and instrument: a push of the same content changes nothing.
    const auto inserted = m_lastPositionPush.emplace(position.m_strAccountID + "\n" + instrument, position);
    if (!inserted.second) {
        if (inserted.first->second == position) return false;
        inserted.first->second = position;
    }
    ExclusiveLock lock(m_positionSnapshotLock);
    boost::shared_ptr<CPositionDetail>& delivered = m_positionSnapshot[position.m_strAccountID][instrument];
    if (!delivered) {
        delivered = boost::make_shared<CPositionDetail>(position);
        return true;
    }
    if (delivered->m_nVolume == position.m_nVolume && delivered->m_nCanUseVolume == position.m_nCanUseVolume)
        return false;
    // The entry is updated in place; its other members stay as the first push set them.
    delivered->m_nVolume = position.m_nVolume;
    delivered->m_nCanUseVolume = position.m_nCanUseVolume;
    return true;
}

void Strategon::onSubscribePosition(boost::shared_ptr<CPositionDetail> position) {
    // positionChanged comes last because it dereferences the position and updates the tables,
    // which a stopped strategy leaves alone.
    if (m_bStopped || !position || !positionChanged(*position)) return;
    auto copy = boost::make_shared<CPositionDetail>(*position);
    if (!m_bAutoTradeCallback) {
        ExclusiveLock lock(m_positionPushLock);
        boost::shared_ptr<CPositionDetail>& cached =
            m_positionPushCache[utils::hash(copy->m_strExchangeID + copy->m_strInstrumentID)];
        if (!cached || cached->m_nVolume != copy->m_nVolume || cached->m_nCanUseVolume != copy->m_nCanUseVolume ||
            cached->m_nOnRoadVolume != copy->m_nOnRoadVolume)
            cached = copy;
        return;
    }
    callTradeCallback("position_callback", &Strategon::m_positionCallback,
                      [copy](const py::object& function, const py::object& context) {
                          function(context, tradeRecordObject(*copy));
                      });
}

void Strategon::onSubscribeOrderError(std::shared_ptr<PassorderArguments> arguments, const int&,
                                      const std::string& message) {
    if (m_bStopped) return;
    // Brokers write their texts in GBK; the script reads UTF-8.
    std::string text = message;
    // Converts in place, which is why the const message was copied first.
    utils::safeGbk2Utf8(text);
    if (!m_bAutoTradeCallback) {
        ExclusiveLock lock(m_orderErrorPushLock);
        m_orderErrorPushCache.emplace_back(std::move(arguments), std::move(text));
        return;
    }
    callTradeCallback("orderError_callback", &Strategon::m_orderErrorCallback,
                      [arguments, text](const py::object& function, const py::object& context) {
                          function(context, orderErrorArguments(arguments), text);
                      });
}

}  // namespace se
