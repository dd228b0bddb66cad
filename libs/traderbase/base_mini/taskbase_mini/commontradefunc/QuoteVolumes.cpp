#include "commontradefunc/CommonTradeFunc.h"

#include "commontradefunc/MarketTests.h"

#include <climits>

namespace kdservice {

namespace {

constexpr int QUOTE_LEVELS = 5;

// Quote volumes are in lots: shares and funds trade in hundreds, bonds in tens.
int64_t scaled(int64_t volume, const CPriceData& quote) {
    if (isStockType100003(quote.m_strMarket, quote.m_strCode) || isStockType100004(quote.m_strMarket, quote.m_strCode))
        return volume * 100;
    if (isStockType100016(quote.m_strMarket, quote.m_strCode)) return volume * 10;
    return volume;
}

}  // namespace

int64_t CCommonTradeFunc::getTagItemVolume(const boost::shared_ptr<CPriceData>& quote, bool bid, int64_t level) {
    if (!quote || level < 1 || level > QUOTE_LEVELS) return 0;
    const auto& volumes = bid ? quote->m_nBidVolume : quote->m_nAskVolume;
    // A quote may carry fewer levels than five.
    if (volumes.size() < static_cast<size_t>(level)) return 0;
    const int volume = volumes[level - 1];
    return volume == INT_MAX ? 0 : scaled(volume, *quote);
}

int64_t CCommonTradeFunc::getTagVolume(const boost::shared_ptr<CPriceData>& quote, bool bid, int64_t count) {
    int64_t volume = 0;
    for (int64_t level = 1; level <= count && level <= QUOTE_LEVELS; ++level)
        volume += getTagItemVolume(quote, bid, level);
    return volume;
}

int64_t CCommonTradeFunc::getRealTradeVolume(const boost::shared_ptr<CPriceData>& earlier,
                                             const boost::shared_ptr<CPriceData>& later) {
    // A quote without its traded volume tells nothing of what traded since.
    if (!earlier || !later || earlier->m_nVolume == INT_MAX || later->m_nVolume == INT_MAX) return 0;
    // In 32 bits, as the quotes carry it: a wrapped counter still gives the step.
    const int difference =
        static_cast<int>(static_cast<unsigned>(later->m_nVolume) - static_cast<unsigned>(earlier->m_nVolume));
    return difference == INT_MAX ? 0 : scaled(difference, *later);
}

}  // namespace kdservice
