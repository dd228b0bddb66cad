// The account lists, new issues and purchase limits a script reads through its trade commander,
// and the instrument helpers that answer from the quote source and the type classifier.
#include "PaperTradeCommander.h"
#include "corerecs/InstrumentDetail.h"
#include "motorlib/FormulaEnv.h"
#include "scripttest.h"
#include "utils/DateTime.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <gtest/gtest.h>
#include <pybind11/stl.h>  // the lists and maps of the expressions

#include <map>
#include <memory>
#include <string>
#include <vector>

// Checks script functions that look up account lists, new issues, purchase limits, futures names,
// amounts and sector or industry membership. The fixture parses a small rule text into the type
// classifier, puts a PaperTradeCommander into FormulaEnv::s_tradeCommander, makes its quote source
// the one of the process and then loads a strategy. A test fills the commander or the quote source
// first and then evaluates Python calls, mostly from tables that pair a call with its result.
#define TRADE_LOOKUPS_TEST KD_ENGINE_SUITE(TradeLookups)

namespace {

// New stocks SH 732xxx (159) and SZ 00xxxx (100003), bonds SH 783xxx (187) and SH 754xxx on their
// issue day (10054), and SH 204xxx counted by the hundred (126).
const char* const kTypes =
    "market SH 0\nmarket SZ 1\n"
    "stock 159 SH 732###\nstock 100003 SZ 00####\nstock 187 SH 783###\nstock 10054 SH 754###\n"
    "stock 126 SH 204###\n";

// The commander pointer and the classifier are shared by the whole process, so TearDown has to
// undo both, or tests that run later would meet this suite's rules and accounts.
class TRADE_LOOKUPS_TEST : public ScriptTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(types().parse(kTypes).isSuccess());
        se::FormulaEnv::s_tradeCommander = m_commander;
        useQuotesForProcess();
        loadStrategy("trade_lookups");
    }
    void TearDown() override {
        se::FormulaEnv::s_tradeCommander.reset();
        // The classifier is a singleton that outlives the test; parsing an empty rule text keeps
        // the rules of SetUp from later tests.
        ASSERT_TRUE(types().parse("").isSuccess());
    }
    static kdservice::StockTypeCenter& types() { return *utils::CSingletonT<kdservice::StockTypeCenter>::instance(); }

    // The fixture and the global pointer share ownership, so a test may reset the global to play a
    // missing commander while this object stays alive.
    std::shared_ptr<se::PaperTradeCommander> m_commander = std::make_shared<se::PaperTradeCommander>();
};

TEST_F(TRADE_LOOKUPS_TEST, AccountListsAskTheirAccountTypeAndGiveRecordCopies) {
    se::PaperTradeCommander::AccountLists credit;
    credit.compacts.resize(2);
    credit.compacts[0].m_strInstrumentID = "600000";
    credit.compacts[1].m_strInstrumentID = "600001";
    credit.subjects.resize(1);
    credit.subjects[0].m_strInstrumentID = "600002";
    credit.shortSellable.resize(1);
    credit.shortSellable[0].m_strInstrumentID = "600003";
    credit.shortSellable[0].m_nEnableAmount = 500;
    // The lists are filed under account and type together. This is why get_comb_option('A') finds
    // nothing below: A has lists for CREDIT and none for STOCK_OPTION.
    m_commander->setAccountLists("A", "CREDIT", credit);
    se::PaperTradeCommander::AccountLists option;
    option.combinations.resize(1);
    option.combinations[0].m_strCombCode = "comb1";
    option.lockedPositions.resize(1);
    option.lockedPositions[0].m_strInstrumentID = "510050";
    m_commander->setAccountLists("O", "STOCK_OPTION", option);

    struct Case {
        const char* call;
        const char* field;
        std::vector<std::string> expected;  // "<class> <field>"
    };
    const Case cases[] = {
        {"get_debt_contract('A')", "m_strInstrumentID", {"CStkCompacts 600000", "CStkCompacts 600001"}},
        {"get_assure_contract('A')", "m_strInstrumentID", {"CStkSubjects 600002"}},
        {"get_enable_short_contract('A')", "m_nEnableAmount", {"CCreditSloCode 500"}},
        {"get_comb_option('O')", "m_strCombCode", {"CStkOptCombPositionDetail comb1"}},
        {"get_option_subject_position('O')", "m_strInstrumentID", {"CLockPosition 510050"}},
        {"get_comb_option('A')", "m_strCombCode", {}},   // A's lists are of its credit type
        {"get_debt_contract('O')", "m_strInstrumentID", {}},
    };
    // The expression joins the Python class name and one field of a record, so a case checks the
    // exposed type as well as the value, for example "CCreditSloCode 500".
    for (const Case& c : cases)
        EXPECT_EQ(eval<std::vector<std::string>>(std::string("[type(r).__name__ + ' ' + str(r.") + c.field + ") for r in " +
                                                 c.call + "]"),
                  c.expected)
            << c.call;

    m_commander->setNewPurchaseLimits("A", {{"732001.SH", 10000}, {"001234.SZ", 500}});
    // The items are compared without sorting: they come in code order, 001234.SZ first, although
    // they were set the other way round.
    EXPECT_EQ(eval<std::vector<std::string>>("['%s %d' % kv for kv in get_new_purchase_limit('A').items()]"),
              (std::vector<std::string>{"001234.SZ 500", "732001.SH 10000"}));
    EXPECT_EQ(eval<size_t>("len(get_new_purchase_limit('B'))"), 0u);

    // Without a commander the three functions must give something empty that len accepts, not
    // raise. TearDown resets the pointer again, which does nothing to an empty one.
    se::FormulaEnv::s_tradeCommander.reset();
    EXPECT_EQ(eval<size_t>("len(get_debt_contract('A')) + len(get_ipo_data()) + len(get_new_purchase_limit('A'))"), 0u)
        << "no commander, nothing listed";
}

TEST_F(TRADE_LOOKUPS_TEST, NewIssuesAreTypedByClassifierAndFieldsAndFilteredByKind) {
    const int today = std::stoi(utils::getFormatedCurrentDate());
    kdservice::CInstrumentDetail newStock = instrumentDetail("SH", "732001", "新股");
    // Fields 2008, 2009 and 2000 and PreClose come back in the last check as maxPurchaseNum,
    // minPurchaseNum, purchaseDate and issuePrice.
    newStock.setCatalogInt(2008, 10000);
    newStock.setCatalogInt(2009, 500);
    newStock.setCatalogInt(2000, 20260105);
    newStock.PreClose = 12.5;
    kdservice::CInstrumentDetail shenzhenNew = instrumentDetail("SZ", "001234", "深新");
    // For SZ codes of the new-stock type, field 2004 decides: with -1 the code is listed as a new
    // issue, with 30 it is left out.
    shenzhenNew.setCatalogInt(2004, -1);
    kdservice::CInstrumentDetail shenzhenListed = instrumentDetail("SZ", "001235", "深老");
    shenzhenListed.setCatalogInt(2004, 30);
    kdservice::CInstrumentDetail bond = instrumentDetail("SH", "783001", "新债");
    kdservice::CInstrumentDetail bondToday = instrumentDetail("SH", "754001", "今债");
    // The 754 type counts as a bond on its issue day alone, so one record carries today's date and
    // the next an old one; the 783 bond needs no date.
    bondToday.setCatalogInt(2000, today);
    kdservice::CInstrumentDetail bondOtherDay = instrumentDetail("SH", "754002", "昨债");
    bondOtherDay.setCatalogInt(2000, 20200101);
    for (const auto& record : {newStock, shenzhenNew, shenzhenListed, bond, bondToday, bondOtherDay})
        m_quotes->knowInstrument(record);
    // Two codes have no instrument behind them: 732999.SH was not made known above, and nodot has
    // no market part.
    m_commander->setIpoCodes(
        {"732001.SH", "001234.SZ", "001235.SZ", "783001.SH", "754001.SH", "754002.SH", "732999.SH", "nodot"});

    EXPECT_EQ(eval<std::vector<std::string>>("sorted('%s %s' % (k, v['type']) for k, v in get_ipo_data().items())"),
              (std::vector<std::string>{"001234.SZ STOCK", "732001.SH STOCK", "754001.SH BOND", "783001.SH BOND"}))
        << "a listed SZ code, a bond off its day and unknown codes are left out";
    struct Case {
        const char* kind;
        std::vector<std::string> codes;
    };
    // The kind is compared without regard to case, so 'bond' and 'Stock' both filter. A kind that
    // is neither filters nothing and gives the four issues.
    const Case cases[] = {
        {"bond", {"754001.SH", "783001.SH"}},
        {"Stock", {"001234.SZ", "732001.SH"}},
        {"other", {"001234.SZ", "732001.SH", "754001.SH", "783001.SH"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval<std::vector<std::string>>(std::string("sorted(get_ipo_data('") + c.kind + "'))"), c.codes) << c.kind;
    // Comparing the repr fixes the order of the dict's keys and the value types too: purchaseDate
    // is text although it was set as a number.
    EXPECT_EQ(eval<std::string>("repr(get_ipo_data('STOCK')['732001.SH'])"),
              "{'name': '新股', 'type': 'STOCK', 'maxPurchaseNum': 10000, 'minPurchaseNum': 500, "
              "'purchaseDate': '20260105', 'issuePrice': 12.5}");
}

TEST_F(TRADE_LOOKUPS_TEST, FuturesClassesAndContractNames) {
    struct Case {
        const char* market;
        const char* code;
        const char* className;
        const char* contractName;
    };
    // The contract name comes from the code's leading letters, so rb2105 gives rb期货, while T and
    // IF on CFFEX have full names of their own. The class is stricter: it also needs a matching
    // market and a well-formed code, which is why rb21050 keeps its name and has no class. A code
    // without letters gets neither.
    const Case cases[] = {
        {"SHFE", "rb2105", "黑色组", "rb期货"},
        {"DCE", "i2109", "黑色组", "i期货"},
        {"SHFE", "au2106", "贵金属组", "au期货"},
        {"CFFEX", "T2106", "国债组", "10年期国债期货"},
        {"CFFEX", "IF2106", "股指组", "沪深300股指期货"},
        {"SF", "cu2106", "有色组", "cu期货"},
        {"ZF", "SR109", "农产品组", "SR期货"},
        {"DCE", "cu2106", "", "cu期货"},  // a metal off its exchange has no class
        {"SHFE", "SRC00", "", "SRC期货"},
        {"SHFE", "rb21050", "", "rb期货"},  // seven characters
        {"SHFE", "rb连续", "", "rb期货"},
        {"SH", "600000", "", ""},
        {"SHFE", "2105", "", ""},
    };
    for (const Case& c : cases) {
        const std::string args = std::string("('") + c.market + "', '" + c.code + "')";
        EXPECT_EQ(eval<std::string>("get_fut_class_name" + args), c.className) << args;
        EXPECT_EQ(eval<std::string>("get_contract_name" + args), c.contractName) << args;
    }
}

TEST_F(TRADE_LOOKUPS_TEST, AmountsFollowTheTypeAndTheQuoteSourcesMultiple) {
    kdservice::CInstrumentDetail rebar = instrumentDetail("SF", "rb2105", "螺纹钢");
    rebar.setCatalogInt(2001, 10);
    m_quotes->knowInstrument(rebar);
    m_quotes->placeCode("rb2105", "SF");
    m_quotes->placeCode("rb2199", "SF");  // a market but no record
    struct Case {
        const char* call;
        double amount;
    };
    // The first amount is 3500 * 2 * 10, with the multiple taken from field 2001. A code placed in
    // a market but without a record gives 0. The 204 type ignores the price and counts by the
    // hundred, 10 * 100; other stocks are price times volume, 10.5 * 200.
    const Case cases[] = {
        {"get_amount('SHFE', 'rb2105', 3500, 2)", 70000.0},
        {"get_amount('SHFE', 'rb2110', 3500, 2)", 7000.0},  // no market for the code: multiple 1
        {"get_amount('SHFE', 'rb2199', 3500, 2)", 0.0},
        {"get_amount('SH', '204001', 99.5, 10)", 1000.0},
        {"get_amount('SZ', '001234', 10.5, 200)", 2100.0},
        {"get_amount('SH', '600000', 10.5, 200)", 2100.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(eval<double>(c.call), c.amount) << c.call;
}

TEST_F(TRADE_LOOKUPS_TEST, SectorTypeAndIndustryMembership) {
    m_quotes->storeSector("沪深300", {"600000.SH", "000001.SZ"});
    // Industry members are stored with the market in front, SH600000, while scripts ask with
    // 600000.SH, so the lookup has to convert the code.
    m_quotes->storeIndustry("CS银行", {"SH600000", "SZ000001"});
    m_quotes->storeIndustry("SW银行", {"SZ000001"});
    m_quotes->storeIndustry("C", {"SH600000"});
    struct Case {
        const char* call;
        std::string result;
    };
    // Membership takes the market in either case but must match it, so 600000 under SZ is no
    // member. The same 000001.SZ is in a CS and an SW industry, and the first argument chooses
    // between them; an unknown one, or a code without a market, gives an empty name.
    const Case cases[] = {
        {"is_sector_stock('沪深300', 'sh', '600000')", "1"},
        {"is_sector_stock('沪深300', 'SZ', '600000')", "0"},
        {"is_sector_stock('中证500', 'SH', '600000')", "0"},
        {"is_typed_stock(126, 'SH', '204001')", "1"},
        {"is_typed_stock(126, 'SH', '204001', 'x')", "1"},
        {"is_typed_stock(126, 'otc', '204001')", "0"},
        {"is_typed_stock(159, 'SH', '204001')", "0"},
        {"get_industry_name_of_stock('csrc', '600000.SH')", "CS银行"},
        {"get_industry_name_of_stock('sw', '000001.SZ')", "SW银行"},
        {"get_industry_name_of_stock('sw', '600000.SH')", "C"},  // a short name is no CSRC industry
        {"get_industry_name_of_stock('sw', '600001.SH')", ""},
        {"get_industry_name_of_stock('other', '600000.SH')", ""},
        {"get_industry_name_of_stock('csrc', '600000')", ""},
    };
    // str() makes ints and texts comparable in one table. It also shows that the membership
    // functions give 1 and 0, since a Python bool would read True or False.
    for (const Case& c : cases) EXPECT_EQ(eval<std::string>(std::string("str(") + c.call + ")"), c.result) << c.call;
}

}  // namespace
