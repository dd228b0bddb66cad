#pragma once
// The host's order channel for strategies. The host installs its own as FormulaEnv::
// s_tradeCommander; a back test's BackTest is one too. Operations may be called from any thread.
#include "bson/BSONObj.h"
#include "motorlib/CSmartAlgoParam.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace se {

class TradeCommander {
public:
    virtual ~TradeCommander();

    // A place order of the module function order: the order key identifies it to the host.
    virtual int placeOrder(int opType, int orderType, const std::string& orderCode, const std::string& orderParam,
                           const std::string& orderKey, const std::string& kind) = 0;

    // An order of the passorder family; kind names the sending function ("passorder", ...).
    virtual int passOrder(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                          int prType, double price, double volume, const std::string& kind,
                          const std::string& strategyName, const std::string& extraText, int64_t extraId,
                          const bson::BSONObj& extraParam) = 0;

    // An order that the host executes with one of its smart algorithms.
    virtual int smartAlgoPassOrder(int opType, int orderType, const std::string& accountID,
                                   const std::string& orderCode, int prType, double price, double volume,
                                   const std::string& kind, const std::string& strategyName,
                                   boost::shared_ptr<CSmartAlgoParam> smartParam, const bson::BSONObj& extraParam) = 0;
};

}  // namespace se
