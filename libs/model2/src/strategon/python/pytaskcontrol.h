#pragma once
// Stop, pause and resume of the host's trading tasks of an account from a script. Each Python
// function logs its call and hands its operation code (3 stop, 5 pause, 6 resume) to
// changeTaskStatus. "python_work_thread", inside the script's call.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

bool pyCancelTask(std::string taskId, const std::string& accountId, const std::string& accountType,
                  pybind11::object contextInfo);
bool pyPauseTask(std::string taskId, const std::string& accountId, const std::string& accountType,
                 pybind11::object contextInfo);
bool pyResumeTask(std::string taskId, const std::string& accountId, const std::string& accountType,
                  pybind11::object contextInfo);

// Applies the operation to the account's unfinished tasks (status neither 7 nor 8) at the calling
// strategy's commander: an empty taskId to every one of them (true when each took it, and when
// there is none), else to the first whose group id is the number taskId holds (white space around
// it allowed; text that is no whole decimal number matches no task). False, with an INFO line,
// when the strategy of requestId is missing or may not trade, or no task matches.
bool changeTaskStatus(std::string taskId, const std::string& accountId, const std::string& accountType,
                      int operateType, const std::string& requestId);

}  // namespace se
