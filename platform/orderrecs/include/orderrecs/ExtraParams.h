#pragma once
// Typed extra parameters of an order parameter (see EZuExtraOrderParamType), decoded from the
// parameter's extra-parameter document and carried on the order to the broker.
#include "recbag/Record.h"

#include <cfloat>

namespace kdservice {

// Their content belongs to the broker interface; the task framework only carries them.
#define KD_FIELDS_CARRIED_EXTRA_PARAM(F, FX)

class COptionCombExerciseParam : public IData {
    KD_RECORD(COptionCombExerciseParam, IData, 20110, 20110, KD_FIELDS_CARRIED_EXTRA_PARAM)
};

class COptionCombStrategyParam : public IData {
    KD_RECORD(COptionCombStrategyParam, IData, 20111, 20111, KD_FIELDS_CARRIED_EXTRA_PARAM)
};

class CTransactionInCashExtraParam : public IData {
    KD_RECORD(CTransactionInCashExtraParam, IData, 20112, 20112, KD_FIELDS_CARRIED_EXTRA_PARAM)
};

// An agreement repurchase: its whole extra-parameter document encodes this record.
#define KD_FIELDS_CRepurchaseAgreementParam(F, FX) F(1, double, m_dAgreementPrice, DBL_MAX)

class CRepurchaseAgreementParam : public IData {
    KD_RECORD(CRepurchaseAgreementParam, IData, 20113, 20113, KD_FIELDS_CRepurchaseAgreementParam)
};

// The parameter of automatic pricing that a task hands to the price rules.
#define KD_FIELDS_CAutoPriceParam(F, FX)

class CAutoPriceParam : public IData {
    KD_RECORD(CAutoPriceParam, IData, 20114, 20114, KD_FIELDS_CAutoPriceParam)
};

}  // namespace kdservice
