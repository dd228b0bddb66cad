#pragma once

namespace kdservice {

// Put the base records and enumerations of this library into the TypeManager. Safe to call
// more than once; always true.
bool regist_StructsBase();
// Put the order tags, the host's pushes and the order replies into the TypeManager (together
// with the base records). Safe to call more than once; always true.
bool regist_StructsCommon();

}  // namespace kdservice
