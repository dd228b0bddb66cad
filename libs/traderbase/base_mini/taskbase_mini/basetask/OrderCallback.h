#pragma once
// The callable that receives the outcome of a task's order or cancel: the record (the order, or
// the host's reply) and the error; called on the task strand.
#include "recbag/IData.h"
#include "utils/KDError.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

namespace kdservice {

using TaskOrderCallback = boost::function<void(boost::shared_ptr<IData>, const utils::KDError&)>;

}  // namespace kdservice
