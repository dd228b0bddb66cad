/*
 * Defines the hook object, which starts empty; calling it then throws boost::bad_function_call.
 */
#include "exprkit/TransactionHooks.h"

namespace se {

boost::function<int(const std::string&, const std::string&, const std::string&, const std::string&,
                    const std::vector<bson::BSONObj>&, std::string&)>
    s_syncTransactionFromExternal;

}  // namespace se
