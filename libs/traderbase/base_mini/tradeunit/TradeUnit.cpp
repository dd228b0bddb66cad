/*
 * Turns a market, a code and sometimes an operation into a lot size, a quantity word or a yes/no.
 * The unit functions look up the instrument record once, then run down a chain of classifier
 * checks in which the first match returns, so the order of the checks is itself part of the rules.
 * Codes that match nothing fall through to a default at the end of the chain. The forms without an
 * operation pass OPT_INVALID, and the buy and sell questions are lookups in two fixed range
 * tables.
 */
#include "tradeunit/TradeUnit.h"

#include "tbfunc/InstrumentClassification.h"
#include "tbfunc/InstrumentRecord.h"
#include "tbfunc/MarketRules.h"
#include "tbfunc/TraderCenter.h"

#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <initializer_list>

namespace kdservice {
namespace {

// Operation values first..last, both included.
struct OperationRange {
    int first;
    int last;
};

// The backing arrays of the two named lists below live as long as the lists do: the program.
using OperationRanges = std::initializer_list<OperationRange>;

// Linear scan with both bounds included. A value outside the ranges, such as -1 for no operation,
// gives false, so operation-specific rules are skipped for it.
bool inRanges(int operation, OperationRanges ranges) {
    for (const OperationRange& range : ranges)
        if (operation >= range.first && operation <= range.last) return true;
    return false;
}

// This table and the sell table must stay disjoint, because each is consulted on its own. A value
// may be missing from both: 1154 lies between the sell entries 1153 and 1155 and counts as neither
// side.
const OperationRanges kBuyOperations = {
    {0, 0},       {4, 5},       {8, 9},       {12, 13},     {15, 15},     {18, 18},     {20, 20},     {22, 22},
    {26, 26},     {28, 28},     {31, 32},     {35, 35},     {37, 38},     {40, 40},     {42, 42},     {44, 44},
    {46, 46},     {48, 48},     {51, 51},     {55, 55},     {57, 57},     {59, 59},     {61, 61},     {63, 63},
    {65, 65},     {67, 67},     {200, 201},   {205, 208},   {1004, 1004}, {1006, 1006}, {1011, 1011}, {1013, 1013},
    {1015, 1015}, {1017, 1017}, {1019, 1019}, {1022, 1022}, {1025, 1025}, {1027, 1027}, {1029, 1029}, {1032, 1032},
    {1037, 1037}, {1043, 1043}, {1045, 1045}, {1048, 1048}, {1050, 1050}, {1052, 1052}, {1054, 1054}, {1056, 1056},
    {1058, 1058}, {1063, 1063}, {1087, 1087}, {1091, 1091}, {1098, 1099}, {1101, 1103}, {1114, 1117}, {1126, 1126},
    {1128, 1129}, {1132, 1132}, {1134, 1135}, {1138, 1138}, {1140, 1141}, {1144, 1145}, {1148, 1148}, {1150, 1150},
    {1152, 1152}, {1158, 1158}, {1175, 1175}, {1178, 1178}, {1183, 1183}, {2601, 2602},
};

const OperationRanges kSellOperations = {
    {1, 3},       {6, 7},       {10, 11},     {14, 14},     {16, 17},     {19, 19},     {21, 21},     {23, 25},
    {27, 27},     {29, 30},     {33, 34},     {36, 36},     {39, 39},     {41, 41},     {43, 43},     {45, 45},
    {47, 47},     {49, 50},     {52, 54},     {56, 56},     {58, 58},     {60, 60},     {62, 62},     {64, 64},
    {66, 66},     {68, 74},     {202, 204},   {209, 210},   {230, 231},   {1001, 1003}, {1005, 1005}, {1007, 1010},
    {1012, 1012}, {1014, 1014}, {1016, 1016}, {1018, 1018}, {1020, 1021}, {1023, 1024}, {1026, 1026}, {1028, 1028},
    {1030, 1031}, {1033, 1036}, {1038, 1042}, {1044, 1044}, {1046, 1047}, {1049, 1049}, {1051, 1051}, {1053, 1053},
    {1055, 1055}, {1057, 1057}, {1059, 1062}, {1064, 1086}, {1088, 1090}, {1092, 1097}, {1100, 1100}, {1104, 1113},
    {1118, 1125}, {1127, 1127}, {1130, 1131}, {1133, 1133}, {1136, 1137}, {1139, 1139}, {1142, 1143}, {1146, 1147},
    {1149, 1149}, {1151, 1151}, {1153, 1153}, {1155, 1155}, {1157, 1157}, {1165, 1166}, {1168, 1168}, {1171, 1172},
};

bool isStockType10040Set(const std::string& market, const std::string& code) {
    return isStockType(10040, market, code) || isStockType(167, market, code) || isStockType(168, market, code) ||
           isStockType(10075, market, code);
}

bool isDceCzceShfeGfexMarket(const std::string& market) {
    return isTextOneOf(market, {"DF", "DCE", "ZF", "CZCE", "SF", "SHFE", "GF", "GFEX"});
}

bool isStockType126Or100017(const std::string& market, const std::string& code) {
    return isStockType(126, market, code) || isStockType(100017, market, code);
}

// These three helpers ask the classifier with a fixed market, so the result depends on the code
// alone. A BJ code, for example, is tested for id 20000 as a NEEQ code.
bool isShStockType126(const std::string& code) { return isStockType(126, "SH", code); }
bool isSzStockType100017(const std::string& code) { return isStockType(100017, "SZ", code); }
bool isNeeqStockType20000(const std::string& code) { return isStockType(20000, "NEEQ", code); }
bool isShOrSzOptionMarket(const std::string& market) { return isMarketSHO(market) || isMarketSZO(market); }

bool isNeeqOrBJMarket(const std::string& market) { return isMarketNEEQ(market) || isMarketBJ(market); }

// The host's two instrument kinds that take the board lot of the record.
bool isInstrumentOfHostKind(const std::string& market, const std::string& code) {
    const auto instruments = TraderCenter::instance()->getInstCenter();
    // Without an instrument centre the answer is false, and the callers go on to their default of
    // 1.
    return instruments &&
           (instruments->isInstrumentOfKindA(market, code) || instruments->isInstrumentOfKindB(market, code));
}

// A missing record and a zero multiple both become 1, so the result is never 0.
int volumeMultipleOr1(const std::shared_ptr<CInstrumentDetail>& record) {
    return record && record->VolumeMultiple != 0 ? record->VolumeMultiple : 1;
}

// Classifier ids asked for (market, code), and composite types asked with an empty name.
struct Instrument {
    const std::string& market;
    const std::string& code;
    bool C(int classifierId) const { return isStockType(classifierId, market, code); }
    bool T(int compositeType) const { return isTypedStock(compositeType, market, code, ""); }
};

}  // namespace

// Narrow rules come before broad market rules, and moving one can change the lot of a code that
// matches several.
int getTradeMinUnit(const std::string& market, const std::string& code, EOperationType operationType) {
    const auto record = findInstrument(market, code);
    const Instrument i{market, code};
    const int op = operationType;
    // A minimum order volume of 200 gives 200, and one of 0 means not set and gives 100. Without a
    // record the result is 1, not 100.
    if (i.C(10006)) {
        if (!record) return 1;
        return record->MinLimitOrderVolume == 0 ? 100 : record->MinLimitOrderVolume;
    }
    if (i.C(124)) return 10000;
    if (isShStockType126(code)) return 1000;
    if (isSzStockType100017(code)) return 10;
    if (i.C(100104)) {
        if (inRanges(op, {{57, 64}, {1037, 1038}, {1103, 1104}})) return 500;
        if (op == 51 || op == 52) return 1;
        if (isMarketBJ(market) && op == 46) return 1000;
        return 10;
    }
    // The ranges are wider than those for id 100104: operations 1032 to 1036, 1052 and 1053 give
    // 1000 here but get no special lot there.
    if (i.C(100103)) return inRanges(op, {{57, 64}, {1032, 1038}, {1052, 1053}, {1103, 1104}}) ? 1000 : 100;
    if (isIssueAdditionalStock(record)) return isMarketSH(market) ? 500 : 1;
    if (i.C(100016)) {
        // Operation 30 gives 1 in SZ but 10 in SH; operations 51 and 52 give 1 only if id 10019
        // matches as well.
        if ((op == 30 || op == 31) && isMarketSZ(market)) return 1;
        if ((op == 51 || op == 52) && i.C(10019)) return 1;
        return 10;
    }
    if (i.C(142) || i.T(1117)) return 10;
    if (i.C(290) || i.C(278)) return 500;
    if ((isMarketSH(market) || isMarketSZ(market)) && i.T(1062)) return 500;
    // Every path in this block returns, so the rules further down do not apply to these two
    // markets.
    if (isNeeqOrBJMarket(market)) {
        if (op == 1029 || op == 1030) return 1;
        if (isNeeqStockType20000(code) || i.T(1606) || i.T(1608) || i.T(1609) || i.T(1607) || i.T(1610)) return 100;
        return 1000;
    }
    if (isStockType10040Set(market, code)) return 1;
    // Must stay ahead of the A-share rule, which would otherwise give 100 to such a code in an
    // A-share market.
    if (i.T(1172)) return 200;
    if (isAShareMarket(market) && !i.C(157)) return 100;
    if (isConnectMarket(market) || isMarketHK(market)) return volumeMultipleOr1(record);
    return 1;
}

int getTradeMinUnit(const std::string& market, const std::string& code) {
    return getTradeMinUnit(market, code, OPT_INVALID);
}

// Similar to getTradeMinUnit, but the order differs and several rules hold for buys only. A sell
// passes over those and takes the first later match, or 1 at the end.
int getUiMinUnit(const std::string& market, const std::string& code, bool isBuy, EOperationType operationType) {
    const auto record = findInstrument(market, code);
    const Instrument i{market, code};
    const int op = operationType;
    if (i.C(100104) && isBuy) {
        if (!isMarketBJ(market)) return 10;
        return op == 51 || op == 52 ? 1 : 1000;
    }
    if (i.C(124)) return 10000;
    if (isShStockType126(code)) return 1000;
    if (isSzStockType100017(code)) return 10;
    if (i.C(100016) && isBuy) return 10;
    if (isIssueAdditionalStock(record)) return isMarketSH(market) ? 500 : 1;
    if (i.C(142)) return 10;
    if (i.C(290) || i.C(278)) return 500;
    if ((isMarketSH(market) || isMarketSZ(market)) && i.T(1062)) return 500;
    if (isNeeqOrBJMarket(market) && isBuy) {
        if (op == 1029 || op == 1030) return 1;
        if (isNeeqStockType20000(code) || i.T(1606) || i.T(1607)) return 100;
        // These three types step by 1 here, while getTradeMinUnit gives them 100.
        if (i.T(1608) || i.T(1609) || i.T(1610)) return 1;
        return 1000;
    }
    // Each side reads its own minimum from the record, with its own fallback for 0: 100 for a buy,
    // 1 for a sell.
    if (i.C(10006)) {
        if (!record) return 1;
        if (isBuy) return record->MinLimitOrderVolume == 0 ? 100 : record->MinLimitOrderVolume;
        return record->MinLimitSellOrderVolume == 0 ? 1 : record->MinLimitSellOrderVolume;
    }
    if (isStockType10040Set(market, code)) return 1;
    // The ticket steps by 1 although getTradeMinUnit gives 200 for this type.
    if (i.T(1172)) return 1;
    if (isAShareMarket(market) && !i.C(157) && isBuy) return 100;
    if (isConnectMarket(market) || isInstrumentOfHostKind(market, code)) return volumeMultipleOr1(record);
    return 1;
}

int getUiMinUnit(const std::string& market, const std::string& code, bool isBuy) {
    return getUiMinUnit(market, code, isBuy, OPT_INVALID);
}

int getStockTradeUnit(const std::string& market, const std::string& code) {
    const auto record = findInstrument(market, code);
    const Instrument i{market, code};
    // The excluded ids and option markets do not return here; they go on to the volume multiple
    // check and otherwise get 1.
    if ((isAShareMarket(market) || i.C(159)) &&
        !(i.C(100016) || isStockType126Or100017(market, code) || i.C(142) || isShOrSzOptionMarket(market) ||
          i.C(100004) || i.C(100013) || i.C(100024)))
        return 100;
    if (isConnectMarket(market) || isInstrumentOfHostKind(market, code)) return volumeMultipleOr1(record);
    return 1;
}

std::string getStockUnit(const std::string& market, const std::string& code) {
    const Instrument i{market, code};
    if (i.C(100003)) return isTechBoardCDRCode(market, code) ? "份" : "股";
    if (i.C(100013) || i.C(100004) || i.C(100024) || i.C(100036)) return "份";
    if (i.C(100016) || isStockType126Or100017(market, code) || i.C(142) || isShOrSzOptionMarket(market) ||
        i.C(100018))
        return "张";
    if (isDceCzceShfeGfexMarket(market) || isTextOneOf(market, {"IF", "CFFEX", "INE", "SHGE", "SGE", "SGX", "GLOBEX"}))
        return "手";
    const int marketEnum = utils::CSingletonT<StockTypeCenter>::instance()->getMarketEnumFromString(market);
    // Only values 29 to 62 other than 39 go on to the text checks below: 28, 39 and 63 return at
    // once, 30 continues.
    if (marketEnum < 29 || marketEnum == 39 || marketEnum > 62) return "股";
    // Has to precede the market check, or this code in HK would get a word instead of the empty
    // text.
    if (code == "TRANSFER") return "";
    if (isTextOneOf(market, {"HK", "NASDAQ", "NYSE", "HKFE"})) return "股";
    const auto contains = [&code](const char* part) { return code.find(part) != std::string::npos; };
    // The code itself may carry the exchange. Since ".HKFE" also contains ".HK", it is ruled out
    // explicitly, and such a code ends at the last return unless the market matched above.
    if (contains(".HK") && !contains(".HKFE")) return "股";
    if (contains(".NASDAQ") || contains(".NYSE") || contains(".AMEX")) return "股";
    return "手";
}

int getIpoMinUnit(const std::string&, const std::string&, std::shared_ptr<CInstrumentDetail>) { return 500; }

bool useTradeMinUnit(const std::string& market, const std::string& code, const std::string& name,
                     const std::shared_ptr<CInstrumentDetail>&) {
    const auto typed = [&](int compositeType) { return isTypedStock(compositeType, market, code, name); };
    // These types switch rounding off even for a code of id 20000, because they are tested first.
    if (typed(1609) || typed(1608) || typed(1172) || typed(1179) || typed(1181) || typed(1182)) return false;
    // Type 1610 switches rounding off unless the code also has id 20000; a code matching none of
    // these types is rounded.
    return isNeeqStockType20000(code) || !typed(1610);
}

bool isBuyOpt(EOperationType operation) { return inRanges(operation, kBuyOperations); }

// Not the negation of isBuyOpt: for OPT_INVALID both return false, so callers must test each side
// they care about.
bool isSellOpt(EOperationType operation) { return inRanges(operation, kSellOperations); }

}  // namespace kdservice
