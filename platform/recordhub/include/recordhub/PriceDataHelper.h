#pragma once
// The price a quote gives for a price type (PriceTypes.h) and an operation's side. Every price
// not set in the quote (DBL_MAX, or 0 and below) counts as absent; DBL_MAX means no price.
#include "corerecs/OperationType.h"
#include "corerecs/PriceData.h"
#include "corerecs/TradeCodes.h"
#include "orderrecs/ExtraParams.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace kdservice {

class CPriceDataHelper {
public:
    // The quote's own price of the type for the side (a buy's counterparty is the ask side):
    // the named level, the last price, or for a market-price, counterparty or automatic type
    // the best counterparty price. DBL_MAX for a fixed type, an unknown type, an empty quote or
    // an absent price.
    static double getOriginPrice(const boost::shared_ptr<CPriceData>& quote, EPriceType priceType,
                                 EOperationType operation);
    // The price to send an order at: getOriginPrice, or the last price where the book is empty
    // on that side. The volume, the automatic-price parameter (which carries no setting in this
    // edition), the flags and the last value do not change it.
    static double getPriceForOrder(const boost::shared_ptr<CPriceData>& quote, EPriceType priceType,
                                   EOperationType operation, int64_t volume,
                                   const boost::shared_ptr<CAutoPriceParam>& autoPrice, bool, bool, int);
    // The price to reckon an orderable volume with: for a market-price buy the limit-up price
    // (the highest a market buy can pay), when the quote has one; otherwise getPriceForOrder.
    static double getPriceForCalc(const boost::shared_ptr<CPriceData>& quote, EPriceType priceType,
                                  EOperationType operation, int64_t volume,
                                  const boost::shared_ptr<CAutoPriceParam>& autoPrice, bool, bool);
};

}  // namespace kdservice
