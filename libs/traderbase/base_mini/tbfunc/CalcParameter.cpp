/*
 * Implements moving a calculation input so that the source's state afterwards is defined. The move
 * constructor hands over to move assignment, which passes each pointer, string and map through one
 * emptying helper and copies the plain values.
 */
#include "tbfunc/CalcParameter.h"

#include <utility>

namespace kdservice {
namespace {

// Moves the value out of `from` and leaves `from` empty, whatever the library does with a
// moved-from object.
template <class T>
T takeEmptying(T& from) {
    T value = std::move(from);
    from = T();
    return value;
}

}  // namespace

// The members first receive their defaults from the class, then the assignment replaces them.
CalcParameter::CalcParameter(CalcParameter&& other) noexcept { *this = std::move(other); }

// The fields are listed by hand: one added to the class must be added here too, or a move leaves
// the target with its former value.
CalcParameter& CalcParameter::operator=(CalcParameter&& other) noexcept {
    if (this == &other) return *this;
    m_pAccount = takeEmptying(other.m_pAccount);
    m_strMarket = takeEmptying(other.m_strMarket);
    m_strCode = takeEmptying(other.m_strCode);
    m_eOperationType = other.m_eOperationType;
    m_nCharFlag1 = other.m_nCharFlag1;
    m_nCharFlag2 = other.m_nCharFlag2;
    m_nCharFlag3 = other.m_nCharFlag3;
    m_dPrice = other.m_dPrice;
    m_nVolume = other.m_nVolume;
    m_bReserved1 = other.m_bReserved1;
    m_ePriceType = other.m_ePriceType;
    m_strReserved1 = takeEmptying(other.m_strReserved1);
    m_strReserved2 = takeEmptying(other.m_strReserved2);
    m_nReserved1 = other.m_nReserved1;
    m_bReserved2 = other.m_bReserved2;
    m_strReserved3 = takeEmptying(other.m_strReserved3);
    m_strReserved4 = takeEmptying(other.m_strReserved4);
    m_mapReserved = takeEmptying(other.m_mapReserved);
    m_nReserved2 = other.m_nReserved2;
    m_nReserved3 = other.m_nReserved3;
    m_bAddFinancingVolume = other.m_bAddFinancingVolume;
    m_bReserved4 = other.m_bReserved4;
    return *this;
}

}  // namespace kdservice
