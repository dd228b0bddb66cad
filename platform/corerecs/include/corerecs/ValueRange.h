#pragma once
#include "recbag/Record.h"

namespace kdservice {

// A numeric range; each end has a value and a kind that says how the end is compared.
#define KD_FIELDS_CValueRange(F, FX)       \
    F(1, double, m_dLowerValue, 0.0)       \
    F(2, int, m_nLowerKind, 0)             \
    F(3, double, m_dUpperValue, 0.0)       \
    F(4, int, m_nUpperKind, 0)

class CValueRange : public IData {
    KD_RECORD(CValueRange, IData, 20031, 20031, KD_FIELDS_CValueRange)
};

}  // namespace kdservice
