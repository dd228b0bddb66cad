#pragma once
// The base of the trade drivers that a task's logic starts when the task runs: the driver knows
// its task by a weak reference (the task owns the logic, the logic owns the driver) and offers its
// subclasses the texts and keys of their log lines and the bookkeeping of the volume still to
// place per operation.
#include "commontradefunc/SOperation.h"

#include "orderrecs/CodeOrderParam.h"
#include "orderrecs/OrderInfo.h"
#include "orderrecs/TaskDetail.h"

#include "utils/StringMapSum.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <string>
#include <vector>

namespace kdservice {

class TaskImp;

// The kinds of trade driver.
enum ETradeType : int {
    TRADE_TYPE_ALGORITHM = 1,
};

class CTrade {
public:
    CTrade(int dataType, ETradeType tradeType);
    CTrade(const CTrade&) = default;  // the copy works for the same task
    CTrade& operator=(const CTrade&) = default;
    virtual ~CTrade() = default;

    // Starts the driver's work with a copy of the task's parameters; on the task strand.
    virtual void init(const boost::shared_ptr<CCodeOrderParamList>& params) = 0;
    virtual void setTaskImp(const boost::weak_ptr<TaskImp>& task) { m_taskImp = task; }
    // The base keeps no order status: -1, and setting one does nothing.
    virtual int getOrderStatus(const std::string& key);
    virtual void setOrderStatus(const std::string& key, int status);
    // Takes the change of the order's counted volume off the first operation of its direction and
    // offset flag. An order counts its dealt volume once complete (unless it ended with error
    // 200003), else its whole volume; `counted` holds what each order counted before, so calling
    // again for an unchanged order changes nothing.
    virtual void recalculateOperation(const boost::shared_ptr<COrderInfo>& order, std::vector<SOperation>& operations,
                                      utils::TStringMapSum<int>& counted);

    int getDataType() const { return m_nDataType; }
    ETradeType getTradeType() const { return m_eTradeType; }
    // The task's log tag while the task lives, else "".
    std::string logTag() const;

    // "[account id] [market+code]" of the order or parameter; a missing order or account leaves
    // its part empty.
    std::string codeTag(const boost::shared_ptr<COrderInfo>& order) const;
    std::string codeTag(const CCodeOrderParam& param) const;
    // Account id + market + code + operation type, no separators. An order's Hong Kong connect
    // market ("HGT", "SSEHKEX", "SGT", "SZSEHKEX") counts as "HK"; a parameter keeps its market.
    std::string genKey(const boost::shared_ptr<COrderInfo>& order) const;
    std::string genKey(const CCodeOrderParam& param) const;

protected:
    boost::weak_ptr<TaskImp> m_taskImp;
    int m_nDataType;
    ETradeType m_eTradeType;
};

}  // namespace kdservice
