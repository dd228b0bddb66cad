#pragma once
#include "recbag/Record.h"

#include <string>
#include <vector>

namespace kdservice {

// The trading status of a market (or one of its instruments or products) for an account.
#define KD_FIELDS_CExchangeStatus(F, FX)                                                              \
    F(1, std::string, m_strExchangeId, KD_DEFAULT)                                                    \
    F(2, std::string, m_strInstrumentId, KD_DEFAULT) /* empty for a record of the whole market */     \
    F(3, std::string, m_strProductId, KD_DEFAULT)                                                     \
    F(4, int, m_nInstrumentStatus, 0) /* EExchangeStatus: a character code */                         \
    F(5, int, m_nTimeDelta, 0)                                                                        \
    F(6, std::string, m_strEnterTime, KD_DEFAULT)                                                     \
    F(7, std::vector<int>, m_vOperationTypes, KD_DEFAULT) /* operations it applies to; empty: all */

class CExchangeStatus : public IData {
    KD_RECORD(CExchangeStatus, IData, 570, 570, KD_FIELDS_CExchangeStatus)
    // genKey of the record's market, instrument and product.
    std::string getKey() const override;
    // The key under which an account's data holds the status of (market, instrument, product);
    // genKey(market, "", "") names the record of the whole market.
    static std::string genKey(const std::string& market, const std::string& instrument, const std::string& product);
};

}  // namespace kdservice
