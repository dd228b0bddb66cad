#pragma once
// The log lines of tasks and order functions: "[operation] tag message", the operation being the
// qualified name of the function that writes the line and the tag the task's log tag.
#include "utils/Log.h"

#include <fmt/format.h>

#define KD_TASK_LOG(level, operation, tag, ...) \
    KD_LOG(g_KDStdLogger, (level), "[{0}] {1} {2}", (operation), (tag), ::fmt::format(__VA_ARGS__))
