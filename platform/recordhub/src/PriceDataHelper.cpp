/*
 * Turns a quote, a price type and a side into a price in three layers: getPriceForCalc falls
 * through to getPriceForOrder, which starts from getOriginPrice. DBL_MAX passes through the layers
 * as "no price". Each layer locks the quote only for its own reads, so the quote may change
 * between them.
 */
#include "recordhub/PriceDataHelper.h"

#include "recordhub/DataHelper.h"
#include "recordhub/PriceTypes.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace kdservice {

namespace {

// Neighbouring doubles near DBL_MAX lie far more than 1e-5 apart, so the tolerance only singles
// out DBL_MAX itself. A NaN fails the first test and counts as absent.
bool isSet(double price) { return price > 0 && std::fabs(price - DBL_MAX) > 1e-5; }

double orAbsent(double price) { return isSet(price) ? price : DBL_MAX; }

// Level 1 to 5 of one side of the book.
double level(const std::vector<double>& side, int index) {
    // A side may hold fewer than five levels; asking for level 4 of three gives DBL_MAX instead of
    // reading past the end.
    return index >= 1 && static_cast<size_t>(index) <= side.size() ? orAbsent(side[index - 1]) : DBL_MAX;
}

// The types priced from a level of the book (as opposed to the last price, fixed or unknown types).
bool readsBook(EPriceType priceType) {
    const int type = priceType;
    return (type >= 0 && type <= 4) || (type >= 6 && type <= 10) || (type >= 13 && type <= 15) ||
           isMarketPrice(priceType);
}

}  // namespace

double CPriceDataHelper::getOriginPrice(const boost::shared_ptr<CPriceData>& quote, EPriceType priceType,
                                        EOperationType operation) {
    if (!quote) return DBL_MAX;
    IData::Lock lock(*quote);
    const int type = priceType;
    const bool buy = DataHelper::isBuy(operation);
    // Ask types count down towards the best price: type 0 reads level 5, type 4 level 1. Bid types
    // count up: type 6 reads level 1, type 10 level 5.
    if (type >= 0 && type <= 4) return level(quote->m_dAskPrice, 5 - type);
    if (type == 5) return orAbsent(quote->m_dLastPrice);
    if (type >= 6 && type <= 10) return level(quote->m_dBidPrice, type - 5);
    if (type == 14) return level(buy ? quote->m_dBidPrice : quote->m_dAskPrice, 1);
    if (type == 13 || type == 15 || isMarketPrice(priceType))
        return level(buy ? quote->m_dAskPrice : quote->m_dBidPrice, 1);
    return DBL_MAX;
}

double CPriceDataHelper::getPriceForOrder(const boost::shared_ptr<CPriceData>& quote, EPriceType priceType,
                                          EOperationType operation, int64_t,
                                          const boost::shared_ptr<CAutoPriceParam>&, bool, bool, int) {
    const double price = getOriginPrice(quote, priceType, operation);
    // The exact comparison works because getOriginPrice turns each absent price into DBL_MAX
    // itself.
    if (price != DBL_MAX || !quote || !readsBook(priceType)) return price;
    IData::Lock lock(*quote);
    return orAbsent(quote->m_dLastPrice);
}

double CPriceDataHelper::getPriceForCalc(const boost::shared_ptr<CPriceData>& quote, EPriceType priceType,
                                         EOperationType operation, int64_t volume,
                                         const boost::shared_ptr<CAutoPriceParam>& autoPrice, bool first,
                                         bool second) {
    if (quote && isMarketPrice(priceType) && DataHelper::isBuy(operation)) {
        // The inner block releases the lock before getPriceForOrder, which locks the quote again.
        IData::Lock lock(*quote);
        if (isSet(quote->m_dUpStopPrice)) return quote->m_dUpStopPrice;
    }
    return getPriceForOrder(quote, priceType, operation, volume, autoPrice, first, second, 0);
}

}  // namespace kdservice
