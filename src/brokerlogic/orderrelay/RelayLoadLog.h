#pragma once
// The relay program's lines of a module load: its own texts, written as the relay's log lines
// (RelayLog.h) at INFO.
#include "ModuleLoadLog.h"

#include <memory>

namespace broker {

std::shared_ptr<const ModuleLoadLog> relayLoadLog();

}  // namespace broker
