#pragma once
// The log tag, the finished statuses and the working orders of a task.
#include "orderrecs/TaskCodes.h"
#include "orderrecs/TaskDetail.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace kdservice {

class CTaskHelper {
public:
    // "[task|" + the detail's key + "]"; "" for an empty pointer.
    static std::string logTag(const boost::shared_ptr<CTaskDetail>& detail);
    // The finished statuses: completed (7), stopped (8), stopped by an error (10), dropped (11).
    static bool isTaskCompleted(ETaskStatus status);
    // The detail's status, read under the detail's lock: a task's strand changes it while the
    // host and the task centre read it from their own threads.
    static ETaskStatus status(const CTaskDetail& detail);
    // How many of the detail's orders are not final (COrderDetailHelper::completed), read under
    // the detail's lock; 0 for an empty pointer.
    static int runningOrder(const boost::shared_ptr<CTaskDetail>& detail);
};

}  // namespace kdservice
