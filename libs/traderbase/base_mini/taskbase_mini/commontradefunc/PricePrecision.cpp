#include "commontradefunc/CommonTradeFunc.h"

#include "commontradefunc/AbsentValue.h"
#include "commontradefunc/InstrumentLookup.h"
#include "commontradefunc/MarketTests.h"

#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <cmath>
#include <initializer_list>
#include <string>

namespace kdservice {

namespace {

const StockTypeCenter& classifier() { return *utils::CSingletonT<StockTypeCenter>::instance(); }

bool anyType(std::initializer_list<int> types, const std::string& market, const std::string& code) {
    for (const int type : types) {
        if (classifier().isTypedStock(type, market, code)) return true;
    }
    return false;
}

bool startsWith(const std::string& code, const char* prefix) { return code.compare(0, 2, prefix) == 0; }

// The tick of an instrument without detail, by the classifier's number of the market text.
double priceTickByMarket(const std::string& market, const std::string& code) {
    switch (classifier().getMarketEnumFromString(market)) {
        case 0:  // SH
            if (anyType({100002, 100013, 100004}, market, code)) return 0.001;
            if (anyType({126, 100017}, market, code)) return 0.005;
            return 0.01;
        case 1:  // SZ
            return anyType({100004, 100016, 126, 100017, 100024, 100022}, market, code) ? 0.001 : 0.01;
        case 2:  // IF
            return startsWith(code, "TF") ? 0.002 : 0.2;
        case 3:  // SF
            if (startsWith(code, "au")) return 0.05;
            if (startsWith(code, "ru") || startsWith(code, "al") || startsWith(code, "pb") || startsWith(code, "zn")) {
                return 5;
            }
            if (startsWith(code, "cu")) return 10;
            return 1;
        case 4:  // DF
        case 5:  // ZF
            return 1;
        case 7:  // SHO
            return 0.0001;
        case 41:
            return 2.5;
        case 67:  // SZO
            return code.size() > 1 && (code[1] == '0' || code[1] == '1') ? 0.0001 : 0.001;
        case 69:
            return 0.001;
        default:
            return 0.01;
    }
}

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
            return priceTickByMarket(option.optionMarket, code);
        }
    }
    return priceTickByMarket(market, code);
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
