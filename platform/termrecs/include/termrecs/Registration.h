#pragma once

namespace kdservice {

// Put the futures records of this library into the TypeManager. Safe to call more than once;
// always true.
bool regist_FtCommon();

}  // namespace kdservice
