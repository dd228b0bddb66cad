#pragma once
// The quote subscriber: the host's access to the quote library's series and reference data. The
// host implements it and hands it to each strategy; every operation may be called from any thread.
#include <string>

namespace quoter {

class IQuoteSub {
public:
    virtual ~IQuoteSub() = default;

    // The multiplier of a custom period name ("mt", "mm", "mh", "md"): "mm" with 5 means bars of
    // five minutes.
    virtual int getCustomPeriodCount(const std::string& periodName) = 0;

    // The code of the main contract of a futures product (market and code of the product or of
    // any of its contracts).
    virtual std::string getMainContract(const std::string& market, const std::string& code) = 0;
};

}  // namespace quoter
