#pragma once
// For tests: runs a program as a direct child of the test process (no shell in between, so the
// child's parent is this process) and collects what it prints.
#include <string>
#include <vector>

namespace tickhub_test {

struct ChildRun {
    int status = -1;     // the exit status; -1 when the program did not exit by itself
    std::string output;  // stdout and stderr together
};

ChildRun runChild(const std::vector<std::string>& argv);

}  // namespace tickhub_test
