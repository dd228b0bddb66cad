#pragma once

namespace utils {

// The id of this process.
int getPid();

// The ancestor of the process `generations` steps up (1: its parent, 2: the parent's parent; 0 or
// less: the process itself), read from /proc. -1 when a process on the way does not exist or its
// status cannot be read.
int getPPid(int pid, int generations);

}  // namespace utils
