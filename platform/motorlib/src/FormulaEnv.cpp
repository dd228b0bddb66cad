/*
 * Defines the static members of FormulaEnv, the settings, shared objects and hooks that formulas
 * share across the process. The pointers start null and the hooks empty. No lock guards them here.
 */
#include "motorlib/FormulaEnv.h"

namespace se {

std::map<std::string, std::string> FormulaEnv::s_defaultFormulaArgs;
std::shared_ptr<TradeCommander> FormulaEnv::s_tradeCommander;
std::shared_ptr<ProductHelper> FormulaEnv::s_productHelper;
// Calling an empty boost::function throws boost::bad_function_call, so a hook must be set or
// tested before use.
boost::function<int64_t(const std::string&, const FormulaEnv::WholeQuoteCallback&)> FormulaEnv::s_subscribeWholeQuote;
boost::function<bool(int64_t)> FormulaEnv::s_unsubscribeWholeQuote;
boost::function<void(const std::string&, std::map<int64_t, int64_t>&)> FormulaEnv::s_fGetOpenCloseList;
bool FormulaEnv::s_bRenameStkFile = false;
boost::function<void(const std::string&, const FormulaEnv::GeneralFileReply&)> FormulaEnv::s_requestGeneralFileFunc;
boost::function<void(const std::string&, const std::string&, int&, std::string&)> FormulaEnv::s_fSavePythonParam;
boost::function<void(const std::string&, std::string&, int&, std::string&)> FormulaEnv::s_fGetPythonParam;
boost::function<void(const std::vector<std::string>&, FormulaEnv::SmartAlgoParams&)> FormulaEnv::s_fGetSmartAlgoParam;

}  // namespace se
