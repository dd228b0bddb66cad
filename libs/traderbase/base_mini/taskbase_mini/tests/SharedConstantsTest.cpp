/*
 * Pins the text of the shared string constants, so that a changed character in a code or switch
 * name fails a test. A table pairs each constant with a literal and one loop compares them; two
 * further checks look at a pair of switches with equal text. The table is written by hand: a new
 * constant is covered only once it has a row here.
 */
#include "SharedConstants.h"

#include <gtest/gtest.h>

#include <string>

namespace kdservice {
namespace {

// Every constant with its text, in the order of definition.
TEST(SharedConstants, EachHoldsItsText) {
    // The table is local to the test body, so it is filled after the constants have been
    // initialized; at namespace scope in this file the order between the two would not be certain.
    const struct {
        const std::string& constant;
        // The literal is written out even where it differs from what the constant's name suggests,
        // as with SWITCH_RESEARCH_MINI_HOV, because only the text is compared.
        const char* text;
    } cases[] = {
        {EMPTY_STRING, ""},
        {CODE_204001, "204001"},
        {CODE_204002, "204002"},
        {CODE_204003, "204003"},
        {CODE_204004, "204004"},
        {CODE_204007, "204007"},
        {CODE_204014, "204014"},
        {CODE_204028, "204028"},
        {CODE_204091, "204091"},
        {CODE_204182, "204182"},
        {CODE_131810, "131810"},
        {CODE_131811, "131811"},
        {CODE_131800, "131800"},
        {CODE_131809, "131809"},
        {CODE_131801, "131801"},
        {CODE_131802, "131802"},
        {CODE_131803, "131803"},
        {CODE_131805, "131805"},
        {CODE_131806, "131806"},
        {CODE_206001, "206001"},
        {CODE_206007, "206007"},
        {CODE_206014, "206014"},
        {CODE_206021, "206021"},
        {CODE_206030, "206030"},
        {CODE_206090, "206090"},
        {CODE_206180, "206180"},
        {CODE_206270, "206270"},
        {CODE_206365, "206365"},
        {CODE_131981, "131981"},
        {CODE_131982, "131982"},
        {CODE_131983, "131983"},
        {CODE_131984, "131984"},
        {CODE_131985, "131985"},
        {CODE_131986, "131986"},
        {CODE_131987, "131987"},
        {CODE_131988, "131988"},
        {CODE_131989, "131989"},
        {SLASH, "/"},
        {SWITCH_CHANGE_ACCOUNT_ENABLE, "change_account_enable"},
        {SWITCH_SYSTEM_STRATEGY_ORDER, "systemStrategyOrder"},
        {SWITCH_CREDIT_BLOCK_TRADE, "creditBlockTrade"},
        {SWITCH_CREDIT_BLOCK_TRADE_SPECIFIC, "creditBlockTradeSpecific"},
        {SWITCH_RESEARCH_MINI_HOV, "m_nResearchDiviDoz"},
        {SWITCH_LINUX_HOV, "m_nLinuxHov"},
        {SWITCH_RWMP_SDK, "m_nRWMPSDK"},
        {SWITCH_ETF_CASH_SUB_OL, "m_nEtfCashSubOL"},
        {SWITCH_ETF_CASH_SUB_OL_2, "m_nEtfCashSubOL"},
        {SWITCH_QUICK_DIRECTION_CREDIT, "m_nQuickDirectionCredit"},
        {SWITCH_QUICK_DIRECTION_CREDIT_2, "m_nQuickDirectionCredit"},
        {SWITCH_VORPWEB_ALGO_TRADE, "m_nVorpWebAlgoTrade"},
        {SWITCH_MARKET_PRICE_AUTO_SPLIT_ORDER, "m_nMarketPriceAutoSplitOrder"},
        {SWITCH_LIMIT_PRICE_AUTO_SPLIT_ORDER, "m_nLimitPriceAutoSplitOrder"},
        {SWITCH_SHOW_WEB_QVB, "m_nShowWebQVB"},
        {SWITCH_BASKET_AUTO_IMPORT, "m_nBasketAutoImport"},
        {SWITCH_BASKET_AUTO_IMPORT_2, "m_nBasketAutoImport"},
        {SWITCH_BUILD_ORDER_STATUS, "m_nBuildOrderStatus"},
        {SWITCH_MINI_PYTHON, "m_nMiniPython"},
        {SWITCH_MINI_PYTHON_TRADE, "m_nMiniPythonTrade"},
        {SWITCH_MINI_PYTHON_QUOTE, "m_nMiniPythonQuote"},
    };
    // One operand is a std::string, so this compares characters, not pointers. A failed row does
    // not end the loop, and the message shows the expected text, which tells the row.
    for (const auto& c : cases) EXPECT_EQ(c.text, c.constant);
    EXPECT_TRUE(EMPTY_STRING.empty());
    EXPECT_EQ(SWITCH_ETF_CASH_SUB_OL, SWITCH_ETF_CASH_SUB_OL_2);
    // The two switches must stay separate objects although their texts are equal; making one a
    // reference to the other would fail here.
    EXPECT_NE(&SWITCH_ETF_CASH_SUB_OL, &SWITCH_ETF_CASH_SUB_OL_2);
}

}  // namespace
}  // namespace kdservice
