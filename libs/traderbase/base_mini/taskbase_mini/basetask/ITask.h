#pragma once
#include "orderrecs/TaskOpRecord.h"

#include <boost/shared_ptr.hpp>

namespace kdservice {

// The one-operation face of a task: an operation record (run, pause, resume, stop, exception
// stop, drop, complete) reaches the task through dispatch.
class ITask {
public:
    virtual ~ITask() = default;
    virtual void dispatch(const boost::shared_ptr<CTaskOpRecord>& record) = 0;
};

}  // namespace kdservice
