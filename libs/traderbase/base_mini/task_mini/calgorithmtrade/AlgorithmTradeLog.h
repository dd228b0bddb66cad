#pragma once
// The log lines of the algorithmic trade driver, written inside its member functions: "[operation]
// log tag code tag message", or without the code tag for the lines whose message already starts
// with it and those about a missing task or parameter.
#include "basetask/TaskLog.h"

#define KD_ALGO_LOG(level, operation, ...)                                                              \
    KD_LOG(g_KDStdLogger, (level), "[{0}] {1} {2} {3}", (operation), logTag(), codeTag(), \
           ::fmt::format(__VA_ARGS__))

#define KD_ALGO_LOG_UNTAGGED(level, operation, ...) KD_TASK_LOG((level), (operation), logTag(), __VA_ARGS__)
