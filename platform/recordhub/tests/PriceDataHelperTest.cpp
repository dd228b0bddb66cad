/*
 * Checks which price of a quote CPriceDataHelper picks for a price type and an operation, through
 * three entry points. The plain lookup gives DBL_MAX where the quote has no usable price, the one
 * for orders then falls back to the last price, and the one for calculation puts a market buy at
 * the limit-up price. The tests start from the same small book and change single fields.
 */
#include "recordhub/PriceDataHelper.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cfloat>

namespace kdservice {
namespace {

// Ask 10.05 to 10.01 (levels 5 to 1), last 10.00, bid 9.99 to 9.95 (levels 1 to 5).
boost::shared_ptr<CPriceData> book() {
    auto quote = boost::make_shared<CPriceData>();
    quote->m_dLastPrice = 10.00;
    quote->m_dAskPrice = {10.01, 10.02, 10.03, 10.04, 10.05};
    quote->m_dBidPrice = {9.99, 9.98, 9.97, 9.96, 9.95};
    quote->m_dUpStopPrice = 11.00;
    quote->m_dDownStopPrice = 9.00;
    return quote;
}

double origin(const boost::shared_ptr<CPriceData>& quote, int type, EOperationType operation) {
    return CPriceDataHelper::getOriginPrice(quote, static_cast<EPriceType>(type), operation);
}

double forOrder(const boost::shared_ptr<CPriceData>& quote, int type, EOperationType operation) {
    return CPriceDataHelper::getPriceForOrder(quote, static_cast<EPriceType>(type), operation, 0, {}, false, false, 0);
}

double forCalc(const boost::shared_ptr<CPriceData>& quote, int type, EOperationType operation) {
    return CPriceDataHelper::getPriceForCalc(quote, static_cast<EPriceType>(type), operation, 0, {}, false, false);
}

TEST(PriceDataHelper, EachTypeReadsItsLevelOrSide) {
    const auto quote = book();
    // Type 0 reads the fifth ask, 4 the first, 5 the last price, 6 the first bid and 10 the fifth.
    // 13 takes the opposite side, so a buy reads ask 10.01, and 14 the own side, so a buy reads
    // bid 9.99.
    const struct {
        int type;
        EOperationType operation;
        double price;
    } cases[] = {
        {0, OPT_BUY, 10.05},  {4, OPT_SELL, 10.01}, {5, OPT_BUY, 10.00},  {6, OPT_BUY, 9.99},
        {10, OPT_SELL, 9.95}, {13, OPT_BUY, 10.01}, {13, OPT_SELL, 9.99}, {14, OPT_BUY, 9.99},
        {14, OPT_SELL, 10.01}, {15, OPT_BUY, 10.01}, {12, OPT_BUY, 10.01}, {44, OPT_SELL, 9.99},
        {11, OPT_BUY, DBL_MAX}, {99, OPT_BUY, DBL_MAX}, {-1, OPT_BUY, DBL_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.price, origin(quote, c.type, c.operation)) << c.type << " " << c.operation;
        EXPECT_EQ(c.price, forOrder(quote, c.type, c.operation)) << c.type << " " << c.operation;
    }
    EXPECT_EQ(DBL_MAX, origin(nullptr, 5, OPT_BUY));
    EXPECT_EQ(DBL_MAX, forOrder(nullptr, 13, OPT_BUY));
}

TEST(PriceDataHelper, AnEmptySideFallsBackToTheLastPriceForAnOrder) {
    auto quote = book();
    quote->m_dAskPrice = std::vector<double>(5, DBL_MAX);
    quote->m_dBidPrice[0] = 0;  // 0 is not a price either
    EXPECT_EQ(DBL_MAX, origin(quote, 13, OPT_BUY));
    EXPECT_EQ(10.00, forOrder(quote, 13, OPT_BUY));
    EXPECT_EQ(10.00, forOrder(quote, 6, OPT_SELL));
    EXPECT_EQ(DBL_MAX, forOrder(quote, 11, OPT_BUY));  // a fixed type has no quote price
    // With the last price gone too, there is nothing left to fall back on.
    quote->m_dLastPrice = DBL_MAX;
    EXPECT_EQ(DBL_MAX, forOrder(quote, 13, OPT_BUY));
}

TEST(PriceDataHelper, AMarketBuyIsReckonedAtTheLimitUpPrice) {
    auto quote = book();
    EXPECT_EQ(11.00, forCalc(quote, 12, OPT_BUY));
    EXPECT_EQ(9.99, forCalc(quote, 12, OPT_SELL));
    EXPECT_EQ(10.01, forCalc(quote, 13, OPT_BUY));  // not a market price
    // Without a limit-up price the market buy is reckoned at the first ask, 10.01.
    quote->m_dUpStopPrice = DBL_MAX;
    EXPECT_EQ(10.01, forCalc(quote, 12, OPT_BUY));
}

}  // namespace
}  // namespace kdservice
