#pragma once

namespace kdservice {

// Put the task and order records and the task enumerations into the TypeManager, together with
// the records of corerecs they hold. Safe to call more than once; always true.
bool regist_StructsStkInfo();

}  // namespace kdservice
