#pragma once
// The instrument detail of the host's instrument centre; empty when the locator holds no centre
// or the centre does not know the instrument.
#include "tbfunc/TraderCenter.h"

#include <memory>
#include <string>

namespace kdservice {

inline std::shared_ptr<CInstrumentDetail> findInstrument(const std::string& market, const std::string& code) {
    const auto center = TraderCenter::instance()->getInstCenter();
    return center ? center->getInstrument(market, code) : nullptr;
}

}  // namespace kdservice
