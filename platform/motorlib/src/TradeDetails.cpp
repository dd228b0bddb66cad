#include "motorlib/TradeDetails.h"

#include <tuple>

namespace se {
namespace {

auto fields(const CPositionDetail& p) {
    return std::tie(p.m_strAccountID, p.m_strExchangeID, p.m_strInstrumentID, p.m_nVolume, p.m_nCanUseVolume,
                    p.m_nOnRoadVolume);
}

}  // namespace

bool operator==(const CPositionDetail& a, const CPositionDetail& b) { return fields(a) == fields(b); }

}  // namespace se
