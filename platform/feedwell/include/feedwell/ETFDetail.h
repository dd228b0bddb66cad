#pragma once
// The creation and redemption list of one exchange-traded fund, as the data-source library hands
// it out: the fund's figures and its components.
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kdservice {

// One security of the basket and how it may be replaced by cash.
struct ETFComponent {
    std::string componentExchID;  // its market ("SH")
    std::string componentCode;
    int componentVolume = 0;      // shares per creation unit
    int ReplaceFlag = 0;          // whether and how cash may stand in for it
    double ReplaceRatio = 0;      // the cash premium ratio
    double ReplaceBalance = 0;    // the fixed cash amount
    double discountReplaceRatio = 0;   // the cash discount ratio on redemption
    double redemptReplaceBalance = 0;  // the fixed cash amount on redemption
    std::string mappingCode;           // the code it trades under elsewhere
    int physCreateRedeem = 0;          // whether it moves in kind
};

struct ETFDetail {
    std::string etfCode;
    std::string etfExchID;  // the fund's market
    double cashBalance = 0;
    double maxCashRatio = 0;
    int reportUnit = 0;     // shares of one creation unit
    double navPerCU = 0;
    double nav = 0;
    double ecc = 0;         // estimated cash component
    int needPublish = 0;
    int enableCreation = 0;
    int enableRedemption = 0;
    int64_t creationLimit = 0;
    int64_t redemptionLimit = 0;
    int type = 0;
    int tradingDay = 0;     // YYYYMMDD
    int preTradingDay = 0;
    // In the list's order; an empty entry stands for a component the source could not read.
    std::vector<boost::shared_ptr<ETFComponent>> components;
};

}  // namespace kdservice
