#include "commontradefunc/CommonTradeFunc.h"

#include "commontradefunc/AbsentValue.h"
#include "commontradefunc/InstrumentLookup.h"
#include "commontradefunc/MarketTests.h"

#include "p4delta/FieldScale.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <cmath>
#include <string>

namespace kdservice {

namespace {

const StockTypeCenter& classifier() { return *utils::CSingletonT<StockTypeCenter>::instance(); }

// The options of the four futures markets take the ticks of their option market.
double fallbackPriceTick(const std::string& market, const std::string& code) {
    struct OptionMarket {
        int marketEnum;
        int optionType;
        const char* optionMarket;
    };
    static const OptionMarket OPTION_MARKETS[] = {{2, 100053, "IFO"}, {3, 100050, "SFO"}, {4, 100052, "DFO"},
                                                  {5, 100051, "ZFO"}};
    const int marketEnum = classifier().getMarketEnumFromString(market);
    for (const auto& option : OPTION_MARKETS) {
        if (option.marketEnum == marketEnum && classifier().isTypedOptionStock(option.optionType, option.optionMarket, code)) {
            return p4delta::defaultPriceTick(option.optionMarket, code);
        }
    }
    // The tick of an instrument without detail, by the classifier's number of the market text: the
    // column codec's table.
    return p4delta::defaultPriceTick(market, code);
}

}  // namespace

int getPriceTickDigits(const double& tick) {
    if (isAbsentValue(tick)) return 2;
    const double tolerance = tick <= 1e-5 ? 1e-6 : 1e-5;
    // The fraction is taken on the double itself: a scaled tick soon leaves the range of an int.
    double scaled = tick;
    double whole = 0;
    int digits = 0;
    while (std::fabs(std::modf(scaled, &whole)) >= tolerance && digits <= 10) {
        scaled *= 10;
        ++digits;
    }
    return digits;
}

double CCommonTradeFunc::getPriceByPrecision(const std::string& market, const std::string& code, const double& price) {
    if (isAbsentValue(price)) return price;
    if (isHgtMarket(market) || isSgtMarket(market) || isHkMarket(market)) return price;
    const auto instrument = findInstrument(market, code);
    const double tick = instrument ? instrument->m_dPriceTick : fallbackPriceTick(market, code);
    if (std::fabs(tick) < 1e-5 || isAbsentValue(tick)) return price;
    return std::floor(price / tick + 0.5) * tick;
}

}  // namespace kdservice
