/*
 * Answers yes-or-no questions about instruments, order types, user types, flag texts and numeric
 * ranges, mostly by comparing a value with a short fixed list. Tests by market and code go through
 * the shared type rules, while tests on a record read its type code, exchange or categories. A
 * test given an empty record, user or range pointer answers false, so the result of a failed
 * lookup can be passed straight in.
 */
#include "tbfunc/InstrumentClassification.h"

#include "tbfunc/InstrumentRecord.h"
#include "tbfunc/MarketRules.h"

#include "corerecs/CoreConstants.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace kdservice {
namespace {

constexpr double kTolerance = 1e-5;

template <class T>
bool isOneOf(const T& value, std::initializer_list<T> candidates) {
    for (const T& candidate : candidates)
        if (value == candidate) return true;
    return false;
}

bool anyTypedStock(std::initializer_list<int> types, const std::string& market, const std::string& code) {
    for (int type : types)
        if (isTypedStock(type, market, code, "")) return true;
    return false;
}

}  // namespace

bool isCDRCode(const std::string& market, const std::string& code) {
    return anyTypedStock({1136, 1139, 1142, 1145, 1150}, market, code);
}

bool isInnovateCode(const std::string& market, const std::string& code) {
    return anyTypedStock({1124, 1127, 1130, 1133}, market, code);
}

bool isTechBoardCDRCode(const std::string& market, const std::string& code) {
    return anyTypedStock({1179, 1180, 1181, 1182}, market, code);
}

// Type 1150 is also in the list of isCDRCode, so a code accepted here is accepted there as well.
bool isHLTCDRCode(const std::string& market, const std::string& code) { return isTypedStock(1150, market, code, ""); }

// The lookup may find nothing, so the record is checked before NeeqExeType is read.
bool isDoubleTurnLoanCode(const std::string& market, const std::string& code) {
    const auto record = findInstrument(market, code);
    return isStockType(10013, market, code) && record && record->NeeqExeType == 1;
}

bool isFtOptionInstrument(const std::string& code) {
    // A spread code "leg1&leg2" is judged by the text after its first '&' (from index 2 on).
    // Walked as offsets into the code, not by recursion over copies, so that no code text can
    // exhaust the stack or take quadratic time.
    static const std::string_view kOptionPrefixes[] = {"CF", "SR", "m", "cu", "au", "IO", "HO"};
    const std::string_view whole = code;
    // One search over the whole code serves each leg: if the last C or P lies at or after start +
    // 2, it lies inside the current leg.
    const size_t lastCallOrPut = whole.find_last_of("CP");
    for (size_t start = 0; start < whole.size();) {
        const std::string_view leg = whole.substr(start);
        bool optionPrefix = false;
        for (std::string_view prefix : kOptionPrefixes) optionPrefix |= leg.substr(0, prefix.size()) == prefix;
        // The C or P must come after the first two characters, so the C of the prefix CF does not
        // count: "CF401" has its last C at 0 and fails, "SR401C500" has it at 5 and passes. In
        // "IF2401&IO2402-C-3900" the first leg has no option prefix; the second starts at 7 and
        // its C at 14 passes.
        if (optionPrefix && lastCallOrPut != std::string_view::npos && lastCallOrPut >= start + 2) return true;
        const size_t ampersand = leg.size() > 2 ? leg.find('&', 2) : std::string_view::npos;
        if (ampersand == std::string_view::npos) return false;
        // The offset found is relative to the leg, so it is added to start. Each step advances by
        // at least 3, and a trailing '&' puts start at the end, which ends the loop with false.
        start += ampersand + 1;
    }
    return false;
}

bool isFutureCode(const std::string& typeCode) { return isTextOneOf(typeCode, {"1", "3"}); }
bool isFutureInstrument(const std::string& typeCode) { return isFutureCode(typeCode); }
bool isFutureCode(const std::shared_ptr<CInstrumentDetail>& record) { return record && isFutureCode(record->TypeCode); }
bool isFutureOptionCode(const std::string& typeCode) { return isTextOneOf(typeCode, {"2", "6"}); }
bool isFutureOptionCode(const std::shared_ptr<CInstrumentDetail>& record) {
    return record && isFutureOptionCode(record->TypeCode);
}
// Type code "3" is also in the list of isFutureCode, so the two tests overlap.
bool isHedgeCode(const std::string& typeCode) { return typeCode == "3"; }
bool isHedgeCode(const std::shared_ptr<CInstrumentDetail>& record) { return record && isHedgeCode(record->TypeCode); }
bool isStockInstrument(const std::string& typeCode) { return typeCode == "201"; }

// The listed exchanges decide by themselves; the attribute bit matters only for the others.
bool isDayTrading(const std::shared_ptr<CInstrumentDetail>& record) {
    if (!record) return false;
    if (isTextOneOf(record->ExchangeID, {"SGT", "HK", "HGT", "SHO", "SZO"})) return true;
    return hasSecuAttriBit(*record, 8);
}

bool isIssueAdditionalStock(const std::shared_ptr<CInstrumentDetail>& record) {
    return record && mainCategory(*record) == 10 && isOneOf(subCategory(*record), {31, 205});
}

// The sub-category numbers are read per exchange: 12 counts only in the SZ branch, 16 only in the
// SH branch.
bool isNewRulesBondMatchDealBlack(const std::shared_ptr<CInstrumentDetail>& record) {
    if (!record) return false;
    if (isMarketSH(record->ExchangeID)) return isOneOf(subCategory(*record), {16, 19, 20, 22, 66, 67, 68});
    if (isMarketSZ(record->ExchangeID)) return subCategory(*record) == 12;
    return false;
}

bool isZhongjinProduct(const std::string& market, const std::string& code) {
    return isTextOneOf(market, {"IF", "CFFEX"}) && isTextOneOf(code, {"IF", "IC", "IH", "IM"});
}

// The explicit <int> is needed because the enum argument and the int list would otherwise deduce
// different template types.
bool isAlgoTradeType(EOrderType orderType) { return isOneOf<int>(orderType, {8, 13, 17, 18, 26, 109}); }
bool isManagerUserType(EZuUserType userType) { return isOneOf<int>(userType, {11, 20, 30, 80}); }
bool isTradeUserType(EZuUserType userType) { return isOneOf<int>(userType, {90, 91, 92, 100, 101, 102, 200}); }
bool isRiskcontrolUserType(EZuUserType userType) { return isOneOf<int>(userType, {300, 400, 500}); }
bool isOperationUserType(EZuUserType userType) {
    return isOneOf<int>(userType, {600, 700, 800, 900}) || userType >= 1000;
}

bool isMasterRootInstitutionUser(boost::shared_ptr<CUserInfo>& user) {
    if (!user) return false;
    // Twice the number equals -2 in 32-bit wrap-around, computed unsigned: true for -1 and for
    // 2147483647, without the signed overflow of the doubling.
    const uint32_t doubled = static_cast<uint32_t>(user->m_nSuperiorInstitution) * 2u;
    // Both -1 and 2147483647 double to 4294967294, the unsigned form of -2.
    return doubled == static_cast<uint32_t>(-2) && user->m_nDepartment == ROOT_DEPARTMENT;
}

// Reads one position, counted from 0, of an eight-character text starting with '1'. "10000100" has
// '1' at position 5. "19991231" is refused for every position because its number is not below
// 19700000.
bool isSpecifiedValue(const std::string& value, int position, char ch) {
    if (value.size() != 8 || value[0] != '1' || position < 0 || position > 7) return false;
    int number = 0;  // the leading digits: at most 8 of them, so no overflow
    // Parsing stops at the first non-digit, so later characters need not be digits.
    for (size_t i = 0; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = number * 10 + (value[i] - '0');
    return number < 19700000 && value[static_cast<size_t>(position)] == ch;
}

// Only numbers from 10000000 to 19699999 can pass; a negative one fails because its text starts
// with '-'.
bool isSpecifiedValue(int value, int position, char ch) { return isSpecifiedValue(std::to_string(value), position, ch); }

// Kind 4 asks for equality with the lower value and ignores the upper side. Otherwise -1 leaves a
// side open, 3 includes the bound, and other kinds exclude it. A NaN fails each comparison and
// gives false.
bool isValueInRange(double x, const CValueRange* range) {
    if (!range) return false;
    if (range->m_nLowerKind == 4) return std::fabs(x - range->m_dLowerValue) <= kTolerance;
    const double lower = range->m_nLowerKind == -1 ? -DBL_MAX : range->m_dLowerValue;
    const double upper = range->m_nUpperKind == -1 ? DBL_MAX : range->m_dUpperValue;
    // The tolerance widens an included bound and narrows an excluded one: with a lower value of
    // 10, kind 3 accepts 9.999995, while an excluding kind refuses 10.000005.
    const bool lowerPasses = range->m_nLowerKind == 3 ? x - lower >= -kTolerance : x - lower > kTolerance;
    const bool upperPasses = range->m_nUpperKind == 3 ? x - upper <= kTolerance : x - upper < -kTolerance;
    return lowerPasses && upperPasses;
}

}  // namespace kdservice
