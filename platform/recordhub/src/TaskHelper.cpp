/*
 * Reads a task's key, status and open orders under the task's own lock and sorts statuses into
 * finished and unfinished. Whether an order is open is left to COrderDetailHelper.
 */
#include "recordhub/TaskHelper.h"

#include "recordhub/OrderDetailHelper.h"

namespace kdservice {

std::string CTaskHelper::logTag(const boost::shared_ptr<CTaskDetail>& detail) {
    if (!detail) return std::string();
    IData::Lock lock(*detail);
    return "[task|" + detail->getKey() + "]";
}

bool CTaskHelper::isTaskCompleted(ETaskStatus status) {
    switch (status) {
        case TASK_STATUS_COMPLETED:
        case TASK_STATUS_STOPPED:
        case TASK_STATUS_EXCEPTION_STOPPED:
        case TASK_STATUS_DROPPED:
            return true;
        default:
            return false;
    }
}

ETaskStatus CTaskHelper::status(const CTaskDetail& detail) {
    IData::Lock lock(detail);
    return detail.m_eStatus;
}

int CTaskHelper::runningOrder(const boost::shared_ptr<CTaskDetail>& detail) {
    if (!detail) return 0;
    IData::Lock lock(*detail);
    int running = 0;
    // Null entries are skipped explicitly, since completed gives false for them and they would
    // count as running: a null, one finished and two open orders make 2.
    for (const auto& order : detail->m_vOrders)
        if (order && !COrderDetailHelper::completed(order)) ++running;
    return running;
}

}  // namespace kdservice
