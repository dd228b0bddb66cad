#pragma once
// Enumerations and constants of trading tasks.
#include "recbag/Enum.h"

#include <string>

namespace kdservice {

// The status of a task. 0 and 1 have not run yet; 2, 5, 6 and 9 are statuses no operation
// produces; above 6 the task is finished.
#define KD_ITEMS_ETaskStatus(I)                                             \
    I(TASK_STATUS_CREATED, 0) I(TASK_STATUS_WAITING, 1)                     \
    I(TASK_STATUS_RUNNING, 3) I(TASK_STATUS_PAUSED, 4)                      \
    I(TASK_STATUS_COMPLETED, 7) I(TASK_STATUS_STOPPED, 8)                   \
    I(TASK_STATUS_EXCEPTION_STOPPED, 10) I(TASK_STATUS_DROPPED, 11)
KD_ENUM(ETaskStatus, KD_ITEMS_ETaskStatus)

// The operation an operation record asks of a task; every other code is refused.
#define KD_ITEMS_ETaskOperator(I)                                           \
    I(TASK_OP_RUN, 2) I(TASK_OP_STOP, 3) I(TASK_OP_EXCEPTION_STOP, 4)       \
    I(TASK_OP_PAUSE, 5) I(TASK_OP_RESUME, 6) I(TASK_OP_DROP, 7)             \
    I(TASK_OP_COMPLETE, 9)
KD_ENUM(ETaskOperator, KD_ITEMS_ETaskOperator)

// Whether stopping a task cancels its unfinished orders (0) or leaves them (any other value).
#define KD_ITEMS_ETaskOptType(I) I(TASK_OPT_CANCEL_ORDERS_ON_STOP, 0)
KD_ENUM(ETaskOptType, KD_ITEMS_ETaskOptType)

// How the host runs the script that creates a task; its values are the host's.
#define KD_ITEMS_ESCRIPT_RUN_TYPE(I)
KD_ENUM(ESCRIPT_RUN_TYPE, KD_ITEMS_ESCRIPT_RUN_TYPE)

// The user named in operation records that the system itself makes.
inline const std::string SYSTEM_USER = "系统";

}  // namespace kdservice
