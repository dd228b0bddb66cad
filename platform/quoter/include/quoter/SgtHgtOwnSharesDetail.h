#pragma once
#include <cstdint>
#include <string>

#include "quoter/QuoterBase.h"

namespace quoter {

// Stock-connect holdings of one instrument per holding company and day (metaId 2014).
class SgtHgtOwnSharesDetail : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    std::string ownSharesCompany;
    int64_t ownSharesAmount = 0;
    double ownSharesMarketValue = 0;
    double ownSharesRatio = 0;
    double ownSharesNetBuy = 0;
};

}  // namespace quoter
