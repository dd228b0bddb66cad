/*
 * Pins down the rules that sort instruments, orders, users, flag codes and value ranges into
 * kinds, by comparing each predicate with a known answer. Tests on market and code go through
 * process-wide state: the fixture wires in a fake instrument centre, the test sets the classifier
 * table and stores records, and the predicate then looks both up. The other tests hand a record,
 * text or number straight to the predicate and need no fixture. Most of them also pass a missing
 * record, which has to give false.
 */
#include "InstrumentFixture.h"

#include "tbfunc/InstrumentClassification.h"

#include "corerecs/CoreConstants.h"

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

namespace kdservice {
namespace {

// The record is built outside any instrument centre, for predicates that take the record itself.
// With the default zeros no category and no attribute bit is set, so the exchange alone decides
// the result.
std::shared_ptr<CInstrumentDetail> instrument(const char* exchange, int secuCategory = 0, int secuAttri = 0) {
    auto record = std::make_shared<CInstrumentDetail>();
    record->ExchangeID = exchange;
    record->secuCategory = secuCategory;
    record->secuAttri = secuAttri;
    return record;
}

// Packs the two parts as the predicates read them: main from bit 20 up, sub in the bits from 12.
// For example category(10, 31) is 10485760 + 126976 = 10612736. A sub above 255 would spill into
// main; the largest one used here is 205.
int category(int main, int sub) { return (main << 20) | (sub << 12); }

// Predicates given a market and a code fetch the record themselves, so a test has to store it with
// put before the call. The base fixture creates a new centre per test, so no record carries over.
class CodePredicates : public InstrumentFixture {
protected:
    // The expiry date doubles as a flag code in some tests: a value such as 10000002 is no real
    // date, and its last digit selects a type. Storing the same market and code again replaces the
    // earlier record.
    void put(const char* market, const char* code, int expireDate, int dayCount, int neeqExeType = 0) {
        auto record = std::make_shared<CInstrumentDetail>();
        record->ExpireDate = expireDate;
        record->DayCountFromIPO = dayCount;
        record->NeeqExeType = neeqExeType;
        instruments().put(market, code, record);
    }
};

TEST_F(CodePredicates, CdrAndInnovationCodesCombineTheirCompositeTypes) {
    // The two table lines type 300001 and 689009, which get no record. The codes stored below are
    // absent from the table, so their types can come only from their flag codes and days since
    // listing.
    setClassifierTable("stock 192 SZ 300001\nstock 288 SH 689009\n");
    put("SZ", "000002", 10000000, 3);  // flag code ending in 0, listed: type 1136
    put("SZ", "000003", 10000002, 0);  // flag code ending in 2: type 1150
    put("SZ", "000004", 10000001, 5);  // flag code ending in 1, listed: type 1125
    // Of the three flag-code types, 1136 and 1150 count as CDR and 1125 does not. The narrower HLT
    // predicate accepts 1150 but refuses 1136.
    EXPECT_TRUE(isCDRCode("SZ", "000002"));
    EXPECT_TRUE(isCDRCode("SZ", "000003"));
    EXPECT_FALSE(isCDRCode("SZ", "000004"));
    EXPECT_FALSE(isCDRCode("SZ", "000009"));  // no record
    EXPECT_TRUE(isHLTCDRCode("SZ", "000003"));
    EXPECT_FALSE(isHLTCDRCode("SZ", "000002"));
    // Innovation is reached by both routes: 300001 through the table's type 192, without a record,
    // and 000004 through type 1125 from its flag code.
    EXPECT_TRUE(isInnovateCode("SZ", "300001"));
    EXPECT_TRUE(isInnovateCode("SZ", "000004"));
    EXPECT_FALSE(isInnovateCode("SZ", "000002"));
    EXPECT_TRUE(isTechBoardCDRCode("SH", "689009"));
    EXPECT_FALSE(isTechBoardCDRCode("SZ", "300001"));
}

TEST_F(CodePredicates, DoubleTurnLoanNeedsTheClassifierAndExecutionType1) {
    // Each failing code lacks exactly one condition. 000002 is in the table but has execution type
    // 2, 000003 has type 1 but is not in the table, and 000009 is in the table without a record to
    // read the type from.
    setClassifierTable("stock 10013 SZ 000001 000002 000009\n");
    put("SZ", "000001", 0, 0, 1);
    put("SZ", "000002", 0, 0, 2);
    put("SZ", "000003", 0, 0, 1);
    EXPECT_TRUE(isDoubleTurnLoanCode("SZ", "000001"));
    EXPECT_FALSE(isDoubleTurnLoanCode("SZ", "000002"));
    EXPECT_FALSE(isDoubleTurnLoanCode("SZ", "000003"));  // not of classifier 10013
    EXPECT_FALSE(isDoubleTurnLoanCode("SZ", "000009"));  // no record
}

// Builds the long inputs; zero times gives empty text.
std::string repeated(const std::string& part, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += part;
    return text;
}

TEST(FtOptionInstrument, OptionCodesAndSpreads) {
    // For a spread, the text after the '&' decides: "SP m2405&m2409-C-3000" is judged by
    // "m2409-C-3000", where the C sits at index 6. The first leg does not help, whatever it holds.
    // The last two rows are large so that recursion per '&' or repeated rescanning would show up
    // as a crash or a very slow test.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"m2405-C-3000", true},   {"m2405", false},          {"cu2405C70000", true}, {"cu2405", false},
        {"au2406P500", true},     {"IO2405-P-3600", true},   {"HO2405-C-2500", true}, {"SR405C6000", true},
        {"CF405", false},         {"", false},               {"C", false},
        {"mC", false},            // the C or P must sit at index 2 or later
        {"TC2405", false},        // not an option product
        {"SP m2405&m2409", false},  // judged by the second leg, a plain futures code
        {"SP m2405&m2409-C-3000", true},
        {"a&m2405-C-1", false},   // the '&' must sit at index 2 or later
        {"ab&&m1C", false},       // the second leg "&m1C" has no option prefix and no further '&'
        {"SPC y2405&&&cu2405C1", false},
        {std::string(200000, '&') + "m2405-C-1", false},  // long input: no deep recursion
        {repeated("m&&", 100000), false},                 // many option-like legs: linear time
    };
    // The message is cut to 40 characters because some inputs are hundreds of thousands long.
    for (const auto& [code, option] : cases) EXPECT_EQ(option, isFtOptionInstrument(code)) << code.substr(0, 40);
}

TEST(TypeCodes, ClassCodesOfInstruments) {
    struct Row {
        const char* typeCode;
        bool future, futureOption, hedge, stock;
    };
    // The classes may overlap: "3" is both future and hedge. "13" begins with one future code and
    // ends with another yet belongs to no class, so the whole text has to match, not a single
    // digit.
    for (const Row& row : {Row{"1", true, false, false, false}, Row{"3", true, false, true, false},
                           Row{"2", false, true, false, false}, Row{"6", false, true, false, false},
                           Row{"201", false, false, false, true}, Row{"", false, false, false, false},
                           Row{"13", false, false, false, false}}) {
        auto record = std::make_shared<CInstrumentDetail>();
        record->TypeCode = row.typeCode;
        // The text form and the record form of a predicate have to agree, so both are held to the
        // same expected value.
        EXPECT_EQ(row.future, isFutureCode(std::string(row.typeCode))) << row.typeCode;
        EXPECT_EQ(row.future, isFutureInstrument(row.typeCode)) << row.typeCode;
        EXPECT_EQ(row.future, isFutureCode(record)) << row.typeCode;
        EXPECT_EQ(row.futureOption, isFutureOptionCode(std::string(row.typeCode))) << row.typeCode;
        EXPECT_EQ(row.futureOption, isFutureOptionCode(record)) << row.typeCode;
        EXPECT_EQ(row.hedge, isHedgeCode(std::string(row.typeCode))) << row.typeCode;
        EXPECT_EQ(row.hedge, isHedgeCode(record)) << row.typeCode;
        EXPECT_EQ(row.stock, isStockInstrument(row.typeCode)) << row.typeCode;
    }
    // A typed empty pointer selects the record overloads; a bare nullptr could be ambiguous beside
    // the text ones.
    const std::shared_ptr<CInstrumentDetail> missing;
    EXPECT_FALSE(isFutureCode(missing));
    EXPECT_FALSE(isFutureOptionCode(missing));
    EXPECT_FALSE(isHedgeCode(missing));
}

TEST(RecordPredicates, DayTradingAdditionalIssuesAndBondBlacklist) {
    EXPECT_FALSE(isDayTrading(nullptr));
    // HK and SZO pass with no attribute set. SH depends on bit 8: the value 256 passes, while 512,
    // the next bit, does not.
    EXPECT_TRUE(isDayTrading(instrument("HK")));
    EXPECT_TRUE(isDayTrading(instrument("SZO")));
    EXPECT_TRUE(isDayTrading(instrument("SH", 0, 1 << 8)));
    EXPECT_FALSE(isDayTrading(instrument("SH", 0, 1 << 9)));

    // Both parts of the category count: main 10 with sub 30 fails, and so does main 11 with the
    // otherwise accepted sub 31.
    EXPECT_TRUE(isIssueAdditionalStock(instrument("SH", category(10, 31))));
    EXPECT_TRUE(isIssueAdditionalStock(instrument("SH", category(10, 205))));
    EXPECT_FALSE(isIssueAdditionalStock(instrument("SH", category(10, 30))));
    EXPECT_FALSE(isIssueAdditionalStock(instrument("SH", category(11, 31))));
    EXPECT_FALSE(isIssueAdditionalStock(nullptr));

    // The blacklist depends on the exchange. Sub 16 is listed for SH but not for SZ, sub 12 is
    // listed for SZ but not for SH, and BJ does not match with sub 12 either.
    for (int sub : {16, 19, 20, 22, 66, 67, 68}) EXPECT_TRUE(isNewRulesBondMatchDealBlack(instrument("SH", category(0, sub))));
    EXPECT_FALSE(isNewRulesBondMatchDealBlack(instrument("SH", category(0, 12))));
    EXPECT_TRUE(isNewRulesBondMatchDealBlack(instrument("SZ", category(0, 12))));
    EXPECT_FALSE(isNewRulesBondMatchDealBlack(instrument("SZ", category(0, 16))));
    EXPECT_FALSE(isNewRulesBondMatchDealBlack(instrument("BJ", category(0, 12))));
    EXPECT_FALSE(isNewRulesBondMatchDealBlack(nullptr));
}

TEST(MarketPredicates, ZhongjinProductsAreBareProductCodes) {
    EXPECT_TRUE(isZhongjinProduct("CFFEX", "IF"));
    // The product code is accepted in place of the market as well.
    EXPECT_TRUE(isZhongjinProduct("IF", "IF"));
    EXPECT_TRUE(isZhongjinProduct("CFFEX", "IM"));
    EXPECT_FALSE(isZhongjinProduct("CFFEX", "IF2405"));  // a contract, not the product
    EXPECT_FALSE(isZhongjinProduct("SH", "IF"));
}

TEST(KindPredicates, OrderAndUserTypes) {
    // The casts let the tables name order and user types by plain number, including values next to
    // an accepted one, such as 110 after 109.
    for (int type : {8, 13, 17, 18, 26, 109}) EXPECT_TRUE(isAlgoTradeType(static_cast<EOrderType>(type))) << type;
    for (int type : {0, 1, 4, 110}) EXPECT_FALSE(isAlgoTradeType(static_cast<EOrderType>(type))) << type;

    struct Row {
        int type;
        bool manager, trade, risk, operation;
    };
    // Each row is held against all four predicates, so a type accepted by one group is also shown
    // to be refused by the others. Rows 12 and 999 lie beside accepted values and belong to no
    // group, which rules out simple open-ended ranges.
    for (const Row& row : {Row{11, true, false, false, false}, Row{80, true, false, false, false},
                           Row{90, false, true, false, false}, Row{200, false, true, false, false},
                           Row{300, false, false, true, false}, Row{500, false, false, true, false},
                           Row{600, false, false, false, true}, Row{900, false, false, false, true},
                           Row{999, false, false, false, false}, Row{1000, false, false, false, true},
                           Row{5000, false, false, false, true}, Row{0, false, false, false, false},
                           Row{12, false, false, false, false}}) {
        const auto type = static_cast<EZuUserType>(row.type);
        EXPECT_EQ(row.manager, isManagerUserType(type)) << row.type;
        EXPECT_EQ(row.trade, isTradeUserType(type)) << row.type;
        EXPECT_EQ(row.risk, isRiskcontrolUserType(type)) << row.type;
        EXPECT_EQ(row.operation, isOperationUserType(type)) << row.type;
    }
}

TEST(KindPredicates, MasterRootInstitutionUser) {
    const auto user = [](int institution, int department) {
        auto record = boost::make_shared<CUserInfo>();
        record->m_nSuperiorInstitution = institution;
        record->m_nDepartment = department;
        return record;
    };
    struct Row {
        int institution, department;
        bool expected;
    };
    // Twice the institution wraps to -2 for -1 and for 2147483647 only.
    for (const Row& row : {Row{-1, ROOT_DEPARTMENT, true}, Row{INT_MAX, ROOT_DEPARTMENT, true},
                           Row{-1, ROOT_DEPARTMENT + 1, false}, Row{0, ROOT_DEPARTMENT, false},
                           Row{INT_MIN, ROOT_DEPARTMENT, false}, Row{-2, ROOT_DEPARTMENT, false}}) {
        // INT_MIN doubled wraps to 0 and -2 doubled gives -4, so both rows fail although their
        // department is the root one. The row with ROOT_DEPARTMENT + 1 fails on the department
        // alone.
        auto record = user(row.institution, row.department);
        EXPECT_EQ(row.expected, isMasterRootInstitutionUser(record)) << row.institution << " " << row.department;
    }
    boost::shared_ptr<CUserInfo> missing;
    EXPECT_FALSE(isMasterRootInstitutionUser(missing));
}

TEST(ValuePredicates, FlagCodes) {
    // The index counts digits from the left, starting at 0: in 10000001 index 7 is the last '1',
    // and in 12000000 index 1 is the '2'. The number must have eight digits and lie below
    // 19700000, where real dates begin.
    EXPECT_TRUE(isSpecifiedValue(10000001, 7, '1'));
    EXPECT_FALSE(isSpecifiedValue(10000001, 7, '0'));
    EXPECT_TRUE(isSpecifiedValue(12000000, 1, '2'));
    EXPECT_FALSE(isSpecifiedValue(20230101, 7, '1'));  // a real date
    EXPECT_FALSE(isSpecifiedValue(19700000, 0, '1'));  // the first real date
    EXPECT_TRUE(isSpecifiedValue(19699999, 7, '9'));
    // The wanted digit does stand at index 6 here, so the length alone causes the refusal.
    EXPECT_FALSE(isSpecifiedValue(1000001, 6, '1'));   // seven digits
    EXPECT_FALSE(isSpecifiedValue(10000001, 8, '1'));
    EXPECT_FALSE(isSpecifiedValue(10000001, -1, '1'));
    // Written out, this number has eight characters with a '1' at index 7, so it is the sign that
    // rules it out.
    EXPECT_FALSE(isSpecifiedValue(-1000001, 7, '1'));
    EXPECT_TRUE(isSpecifiedValue(std::string("1000000x"), 7, 'x'));  // the value is the leading digits
    // The 'x' is at index 7 in this text too, so the leading digits cause the refusal. In the
    // nine-character text below, index 7 also matches and the length decides.
    EXPECT_FALSE(isSpecifiedValue(std::string("2000000x"), 7, 'x'));
    EXPECT_FALSE(isSpecifiedValue(std::string("100000011"), 7, '1'));
    EXPECT_FALSE(isSpecifiedValue(std::string(""), 0, '1'));
}

TEST(ValuePredicates, RangesWithTheirKindsOfEnds) {
    const auto range = [](double lower, int lowerKind, double upper, int upperKind) {
        CValueRange r;
        r.m_dLowerValue = lower;
        r.m_nLowerKind = lowerKind;
        r.m_dUpperValue = upper;
        r.m_nUpperKind = upperKind;
        return r;
    };
    struct Row {
        double x;
        CValueRange range;
        bool expected;
        const char* why;
    };
    // As the rows show, kind -1 leaves an end unbounded and its value unused, 1 excludes the end,
    // 3 includes it, and 4 on the lower end asks for equality. The tolerance lies between
    // 0.000005, which still counts as equal, and 0.00002, which does not. With kind 4 the value
    // 5.1 fails although it lies between 5 and 100.
    const std::vector<Row> rows = {
        {5.0, range(5.0, 3, 0, -1), true, "closed lower end at x, no upper end"},
        {5.0, range(5.0, 1, 0, -1), false, "open lower end at x"},
        {5.00002, range(5.0, 1, 0, -1), true, "open lower end, beyond the tolerance"},
        {4.999995, range(5.0, 3, 0, -1), true, "closed lower end, within the tolerance"},
        {5.000001, range(5.0, 4, 100.0, 3), true, "kind 4: equal within the tolerance"},
        {5.1, range(5.0, 4, 100.0, 3), false, "kind 4: not equal"},
        {10.0, range(0, 3, 10.0, 3), true, "closed upper end"},
        {10.0, range(0, 3, 10.0, 1), false, "open upper end"},
        {9.99, range(0, 3, 10.0, 1), true, "below the open upper end"},
        {-1e300, range(0, -1, 0, -1), true, "both ends unbounded"},
        {1e300, range(0, -1, 0, -1), true, "both ends unbounded"},
        {11.0, range(0, -1, 10.0, 3), false, "above the closed upper end"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.expected, isValueInRange(row.x, &row.range)) << row.why;
    EXPECT_FALSE(isValueInRange(1.0, nullptr));
}

}  // namespace
}  // namespace kdservice
