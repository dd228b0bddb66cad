#pragma once
#include "corerecs/InstrumentDetail.h"

#include <memory>
#include <string>

namespace kdservice {

// The host's instrument lookup. Implemented by the host; destroyed through its own type only.
class IInstrumentCenter {
public:
    virtual void reserved0() = 0;
    // The instrument's static data, or an empty pointer when the host does not know it.
    virtual std::shared_ptr<CInstrumentDetail> getInstrument(const std::string& market, const std::string& code) = 0;
    // Two instrument kinds that only the host tells apart; the trade-unit rules ask both.
    virtual bool isInstrumentOfKindA(const std::string& market, const std::string& code) = 0;
    virtual bool isInstrumentOfKindB(const std::string& market, const std::string& code) = 0;

protected:
    ~IInstrumentCenter() = default;
};

}  // namespace kdservice
