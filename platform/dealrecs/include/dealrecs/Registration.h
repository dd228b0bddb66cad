#pragma once

namespace kdservice {

// Put the gateway's request records, the account funds, positions, lendable securities, the
// audit records and the query replies of this library into the TypeManager. Safe to call more
// than once; always true.
bool regist_DealRecs();

}  // namespace kdservice
