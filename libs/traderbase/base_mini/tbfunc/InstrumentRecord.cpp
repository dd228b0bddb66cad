/*
 * Asks the locator for the instrument centre on each lookup, so a centre the host sets later
 * serves the next call.
 */
#include "tbfunc/InstrumentRecord.h"

#include "tbfunc/TraderCenter.h"

namespace kdservice {

std::shared_ptr<CInstrumentDetail> findInstrument(const std::string& market, const std::string& code) {
    const auto instCenter = TraderCenter::instance()->getInstCenter();
    return instCenter ? instCenter->getInstrument(market, code) : nullptr;
}

}  // namespace kdservice
