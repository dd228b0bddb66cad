#pragma once
// Texts shared by the task, task-centre and account-calculator libraries: the empty text, the
// slash, four groups of nine instrument codes (the first two those of the Shanghai and the
// Shenzhen bond repurchases) and the names of the host's feature and configuration switches. Each includer holds its own copies (internal linkage), made when it
// is loaded. Three switch names exist twice under two constant names, as the host names them.
#include <string>

namespace kdservice {

const std::string EMPTY_STRING = "";
const std::string CODE_204001 = "204001";
const std::string CODE_204002 = "204002";
const std::string CODE_204003 = "204003";
const std::string CODE_204004 = "204004";
const std::string CODE_204007 = "204007";
const std::string CODE_204014 = "204014";
const std::string CODE_204028 = "204028";
const std::string CODE_204091 = "204091";
const std::string CODE_204182 = "204182";
const std::string CODE_131810 = "131810";
const std::string CODE_131811 = "131811";
const std::string CODE_131800 = "131800";
const std::string CODE_131809 = "131809";
const std::string CODE_131801 = "131801";
const std::string CODE_131802 = "131802";
const std::string CODE_131803 = "131803";
const std::string CODE_131805 = "131805";
const std::string CODE_131806 = "131806";
const std::string CODE_206001 = "206001";
const std::string CODE_206007 = "206007";
const std::string CODE_206014 = "206014";
const std::string CODE_206021 = "206021";
const std::string CODE_206030 = "206030";
const std::string CODE_206090 = "206090";
const std::string CODE_206180 = "206180";
const std::string CODE_206270 = "206270";
const std::string CODE_206365 = "206365";
const std::string CODE_131981 = "131981";
const std::string CODE_131982 = "131982";
const std::string CODE_131983 = "131983";
const std::string CODE_131984 = "131984";
const std::string CODE_131985 = "131985";
const std::string CODE_131986 = "131986";
const std::string CODE_131987 = "131987";
const std::string CODE_131988 = "131988";
const std::string CODE_131989 = "131989";
const std::string SLASH = "/";
const std::string SWITCH_CHANGE_ACCOUNT_ENABLE = "change_account_enable";
const std::string SWITCH_SYSTEM_STRATEGY_ORDER = "systemStrategyOrder";
const std::string SWITCH_CREDIT_BLOCK_TRADE = "creditBlockTrade";
const std::string SWITCH_CREDIT_BLOCK_TRADE_SPECIFIC = "creditBlockTradeSpecific";
const std::string SWITCH_RESEARCH_MINI_HOV = "m_nResearchDiviDoz";
const std::string SWITCH_LINUX_HOV = "m_nLinuxHov";
const std::string SWITCH_RWMP_SDK = "m_nRWMPSDK";
const std::string SWITCH_ETF_CASH_SUB_OL = "m_nEtfCashSubOL";
const std::string SWITCH_ETF_CASH_SUB_OL_2 = "m_nEtfCashSubOL";
const std::string SWITCH_QUICK_DIRECTION_CREDIT = "m_nQuickDirectionCredit";
const std::string SWITCH_QUICK_DIRECTION_CREDIT_2 = "m_nQuickDirectionCredit";
const std::string SWITCH_VORPWEB_ALGO_TRADE = "m_nVorpWebAlgoTrade";
const std::string SWITCH_MARKET_PRICE_AUTO_SPLIT_ORDER = "m_nMarketPriceAutoSplitOrder";
const std::string SWITCH_LIMIT_PRICE_AUTO_SPLIT_ORDER = "m_nLimitPriceAutoSplitOrder";
const std::string SWITCH_SHOW_WEB_QVB = "m_nShowWebQVB";
const std::string SWITCH_BASKET_AUTO_IMPORT = "m_nBasketAutoImport";
const std::string SWITCH_BASKET_AUTO_IMPORT_2 = "m_nBasketAutoImport";
const std::string SWITCH_BUILD_ORDER_STATUS = "m_nBuildOrderStatus";
const std::string SWITCH_MINI_PYTHON = "m_nMiniPython";
const std::string SWITCH_MINI_PYTHON_TRADE = "m_nMiniPythonTrade";
const std::string SWITCH_MINI_PYTHON_QUOTE = "m_nMiniPythonQuote";

}  // namespace kdservice
