/*
 * Compares two positions by value, through one list of fields that both sides of the comparison
 * share. Each operand becomes a tuple of references, and the tuples are compared member by member
 * in list order, stopping at the first difference.
 */
#include "motorlib/TradeDetails.h"

#include <tuple>

namespace se {
namespace {

// Every field of a position but its tag, which says who ordered it rather than what is held.
auto fields(const CPositionDetail& p) {
    // The tie copies nothing, so the result must not outlive the position. A new field has to be
    // added here, or positions that differ only in it compare equal.
    return std::tie(p.m_strAccountID, p.m_strExchangeID, p.m_strExchangeName, p.m_strProductID,
                    p.m_strProductName, p.m_strInstrumentID, p.m_strInstrumentName, p.m_nHedgeFlag,
                    p.m_nDirection, p.m_strOpenDate, p.m_strTradeID, p.m_nVolume, p.m_dOpenPrice,
                    p.m_strTradingDay, p.m_dMargin, p.m_dOpenCost, p.m_dSettlementPrice, p.m_nCloseVolume,
                    p.m_dCloseAmount, p.m_dFloatProfit, p.m_dCloseProfit, p.m_dMarketValue, p.m_dPositionCost,
                    p.m_dPositionProfit, p.m_dLastSettlementPrice, p.m_dInstrumentValue, p.m_bIsToday,
                    p.m_strStockHolder, p.m_nFrozenVolume, p.m_nCanUseVolume, p.m_nOnRoadVolume,
                    p.m_nYesterdayVolume, p.m_dLastPrice, p.m_dAvgOpenPrice, p.m_dProfitRate,
                    p.m_eFutureTradeType, p.m_strExpireDate, p.m_strComTradeID, p.m_nLegId, p.m_dTotalCost,
                    p.m_dSingleCost, p.m_nCoveredVolume, p.m_eSideFlag, p.m_dReferenceRate, p.m_dStructFundVol,
                    p.m_dRedemptionVolume, p.m_nPREnableVolume, p.m_dRealUsedMargin, p.m_dRoyalty,
                    p.m_dStockLastPrice, p.m_dStaticHoldMargin, p.m_nOptCombUsedVolume,
                    p.m_nEnableExerciseVolume, p.m_nCidRateOfCurrentLine, p.m_nCidRateOfTotalValue,
                    p.m_nCidIsDelist, p.m_nCidIncrease, p.m_strAccountKey, p.m_nStrategyID, p.m_nSettledAmt);
}

}  // namespace

// Doubles compare exactly, with no tolerance, and a NaN in one makes a position unequal even to
// itself.
bool operator==(const CPositionDetail& a, const CPositionDetail& b) { return fields(a) == fields(b); }

}  // namespace se
