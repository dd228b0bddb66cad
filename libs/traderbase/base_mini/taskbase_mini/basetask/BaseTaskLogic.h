#pragma once
#include "basetask/OrderCallback.h"
#include "orderrecs/OrderInfo.h"
#include "orderrecs/TaskCodes.h"
#include "orderrecs/TaskDetail.h"

#include "recbag/IData.h"
#include "utils/KDError.h"

#include <boost/asio/io_service.hpp>
#include <boost/asio/strand.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <string>

namespace kdservice {

class TaskImp;
// The algorithmic trade object of a logic; defined by the task-centre library.
class CTrade;

// What a task does when it runs. The task object drives it through run, runInstantly, stop,
// order and update; a derived logic keeps the running flag: run and runInstantly do nothing
// while it is set and set it before they start (run by way of the strand, runInstantly in the
// caller), stop clears it. Everything but the setters, which the task centre calls while it
// builds a task, runs on the task's strand.
class BaseTaskLogic : public boost::enable_shared_from_this<BaseTaskLogic> {
public:
    using Strand = boost::asio::io_service::strand;
    using OrderCallback = TaskOrderCallback;

    BaseTaskLogic(boost::shared_ptr<Strand> strand, boost::shared_ptr<CTaskDetail> detail);
    BaseTaskLogic(const BaseTaskLogic&) = default;
    BaseTaskLogic& operator=(const BaseTaskLogic&) = default;
    virtual ~BaseTaskLogic() = default;

    virtual void run() = 0;
    virtual void runInstantly() = 0;
    virtual void stop() = 0;
    virtual bool order(const boost::shared_ptr<COrderInfo>& order, OrderCallback callback, utils::KDError& error) = 0;
    // False with a message for the task centre's log when the update is not taken.
    virtual bool update(const ETaskStatus& status, const std::string& first, const std::string& second,
                        std::string& message) = 0;

    void setParam(const CCodeOrderParamList& params) { m_paramList = params; }
    const CCodeOrderParamList& getParamList() const { return m_paramList; }
    void setTaskImp(const boost::shared_ptr<TaskImp>& task) { m_taskImp = task; }
    void setTrade(const boost::shared_ptr<CTrade>& trade) { m_trade = trade; }
    boost::shared_ptr<CTrade> getTrade() const { return m_trade; }
    bool isRunning() const { return m_bRunning; }

protected:
    CCodeOrderParamList m_paramList;
    boost::shared_ptr<Strand> m_strand;
    boost::weak_ptr<TaskImp> m_taskImp;  // does not keep the task alive
    boost::shared_ptr<CTaskDetail> m_taskDetail;
    boost::shared_ptr<CTrade> m_trade;
    bool m_bRunning = false;
};

}  // namespace kdservice
