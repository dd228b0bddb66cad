/*
 * Follows an order parameter from its operation to the entries that would be sent. The candidates
 * query picks operations from account type, market, entrust type and extra bits; the operations
 * query turns them into entries of direction, offset flag and volume, cut to the largest single
 * order. The ordinary-order query is tested beside it, with its own checks of the instrument's
 * bounds. Both append to the caller's list and report refusals as text, where an empty text means
 * no complaint. Unit words and the trading status of a market are checked separately at the end.
 */
#include "OrderFunctionFixture.h"

#include "CommonTradeFuncTestAccess.h"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>
#include <vector>

namespace kdservice {

// How a failed comparison shows an entry.
inline std::ostream& operator<<(std::ostream& out, const SOperation& entry) {
    return out << "(" << entry.m_eEntrustBS << ", " << entry.m_nOffsetFlag << ", " << entry.m_nVolume << ")";
}
// Lets EXPECT_EQ compare whole vectors of entries, so the tests check the order of the entries as
// well as their contents.
inline bool operator==(const SOperation& a, const SOperation& b) {
    return std::tie(a.m_eEntrustBS, a.m_nOffsetFlag, a.m_nVolume) == std::tie(b.m_eEntrustBS, b.m_nOffsetFlag, b.m_nVolume);
}

namespace {

using Access = CCommonTradeFuncTestAccess;

// Takes the offset as a plain int and casts it, so that NO_OFFSET can be given like the other
// flags.
SOperation entry(int direction, int offset, int64_t volume) { return {direction, EOffset_Flag_Type(offset), volume}; }

// Directions and open/close flags of the entries below.
constexpr int BUY = 48;
constexpr int SELL = 49;
// Expected on the stock entries below, which neither open nor close a position.
constexpr int NO_OFFSET = -1;
constexpr int CLOSE_TODAY = 51;
constexpr int CLOSE_OLDER = 52;

// This and PRIORITY_OPEN are separate bits (1 << 12 and 1 << 13), so a case can set both with |.
// When both are set, the result is still no candidate.
constexpr int NO_CANDIDATE = 4096;
constexpr int PRIORITY_OPEN = 8192;

using OperationChoice = OrderFunctionFixture;

// The order of the candidates matters as much as the choice, because the first one gets the volume
// first: on SF operation 6 gives 2 then 1, and operation 7 gives 1 then 2. On DF both give just 2.
TEST_F(OperationChoice, CandidatesByAccountTypeExtraBitsAndMarket) {
    const struct {
        int accountType;
        const char* market;
        int operation;
        int entrustType;
        int extraBits;
        std::vector<int> candidates;
    } cases[] = {
        // Markets that keep today's and older positions apart close both, in the operation's order.
        {2, "SF", 6, 48, 0, {2, 1}},       {2, "DF", 6, 48, 0, {2}},         {2, "SF", 7, 48, 0, {1, 2}},
        {2, "DF", 7, 48, 0, {2}},          {2, "INE", 8, 48, 0, {5, 4}},     {2, "SHFE", 9, 48, 0, {4, 5}},
        {2, "DF", 9, 48, 0, {5}},          {2, "SF", 10, 48, 0, {2, 1, 3}},  {2, "DF", 11, 48, 0, {2, 3}},
        {2, "SF", 12, 48, 0, {5, 4, 0}},   {2, "DF", 13, 48, 0, {5, 0}},
        // Futures option exercises close both on such a market only under their own entrust types.
        {2, "SF", 50, 59, 0, {1, 2}},      {2, "SF", 1039, 63, 0, {1, 2}},   {2, "SF", 50, 48, 0, {50}},
        {2, "DF", 50, 59, 0, {50}},        {2, "SH", 18, 48, 0, {18}},
        // Account type 8 decides before the extra bits do.
        {8, "DF", 11, 48, 0, {1, 3}},      {8, "SF", 13, 48, 0, {4, 0}},     {8, "SF", 6, 48, 0, {6}},
        {8, "SH", 18, 48, NO_CANDIDATE, {18}},
        {2, "SF", 6, 48, NO_CANDIDATE, {}},  {2, "SF", 6, 48, NO_CANDIDATE | PRIORITY_OPEN, {}},
        // Priority opens: the open first, then both closes of the other side.
        {2, "DF", 0, 48, PRIORITY_OPEN, {0, 4, 5}}, {2, "DF", 3, 48, PRIORITY_OPEN, {3, 1, 2}},
    };
    for (const auto& c : cases) {
        // The code is the same for every row, so differences in the result come from the columns
        // of the table.
        auto p = param(c.market, "x2603", c.operation);
        p->m_accountInfo->m_nBrokerType = c.accountType;
        p->m_eEntrustType = EEntrustTypes(c.entrustType);
        p->m_nExtraParamType = c.extraBits;
        EXPECT_EQ(c.candidates, Access::candidates(p))
            << "account type " << c.accountType << " " << c.market << " operation " << c.operation;
    }
}

// Candidates share one volume in turn. For operation 7 on SF they are 1 and 2: the first takes all
// 50 as CLOSE_OLDER, so the second adds no entry.
TEST_F(OperationChoice, EntriesOfTheCandidatesWithinTheParametersVolume) {
    // The last argument is the largest single order. With 60, a volume of 100 becomes 60 and 40;
    // with 100 for 600000, a volume of 250 becomes 100, 100 and 50. No record is put for m2605
    // here, and its 100 stays in one piece.
    putInstrument("SF", "cu2603", 0, 60);
    putInstrument("SH", "600000", 0, 100);
    const struct {
        const char* market;
        const char* code;
        int operation;
        int entrustType;
        int extraBits;
        int64_t volume;
        std::vector<SOperation> entries;
        const char* text;
    } cases[] = {
        // Today's long position takes the volume by single orders of at most 60; nothing is left
        // for older positions.
        {"SF", "cu2603", 6, 48, 0, 100, {entry(SELL, CLOSE_TODAY, 60), entry(SELL, CLOSE_TODAY, 40)}, ""},
        {"DF", "m2605", 6, 48, 0, 100, {entry(SELL, CLOSE_TODAY, 100)}, ""},
        {"SF", "cu2603", 7, 48, 0, 50, {entry(SELL, CLOSE_OLDER, 50)}, ""},
        {"DF", "m2605", 7, 48, 0, 50, {entry(SELL, CLOSE_TODAY, 50)}, ""},
        // An exercise closes what it closes whole, past the single-order cap.
        {"SF", "cu2603", 50, 59, 0, 100, {entry(SELL, CLOSE_OLDER, 100)}, ""},
        {"SF", "cu2603", 6, 48, NO_CANDIDATE, 100, {}, ""},
        {"SH", "600000", 18, 48, 0, 250, {entry(BUY, NO_OFFSET, 100), entry(BUY, NO_OFFSET, 100), entry(BUY, NO_OFFSET, 50)}, ""},
        {"SH", "600000", 18, 48, 0, 0, {}, "[A1] [SH600000] 可下单量为0 "},
    };
    for (const auto& c : cases) {
        auto p = param(c.market, c.code, c.operation, c.volume);
        p->m_eEntrustType = EEntrustTypes(c.entrustType);
        p->m_nExtraParamType = c.extraBits;
        // A new list for each case, because the query appends and would otherwise mix in the
        // entries of the case before.
        std::vector<SOperation> entries;
        // Text and entries are checked apart, since an empty list can come with a message (volume
        // 0) or without one (NO_CANDIDATE).
        EXPECT_EQ(c.text, Access::operations(p, 10.0, entries)) << c.market << " operation " << c.operation;
        EXPECT_EQ(c.entries, entries) << c.market << " operation " << c.operation;
    }
}

// The list already holds 500, more than the parameter's volume of 100. If old entries were counted
// as used volume nothing would be left to add; instead the full 100 is appended and the 500 stays
// in front.
TEST_F(OperationChoice, EntriesAlreadyInTheListDoNotCountAgainstTheVolume) {
    std::vector<SOperation> entries{entry(BUY, NO_OFFSET, 500)};
    EXPECT_EQ("", Access::operations(param("SH", "600000", 18, 100), 10.0, entries));
    EXPECT_EQ((std::vector<SOperation>{entry(BUY, NO_OFFSET, 500), entry(BUY, NO_OFFSET, 100)}), entries);
}

// Both queries must refuse the same way: first for a missing account, then for an account that has
// no data, here the unregistered id X9.
TEST_F(OperationChoice, AParameterWithoutAccountOrAccountDataGetsNothing) {
    auto withoutAccount = param("SH", "600000", 18);
    withoutAccount->m_accountInfo.reset();
    auto unknown = param("SH", "600000", 18);
    unknown->m_accountInfo = boost::make_shared<CAccountInfo>();
    unknown->m_accountInfo->m_strAccountId = "X9";
    for (const bool ordinary : {false, true}) {
        std::vector<SOperation> entries;
        // Both runs of a pass append to the same list, so the one check at the end shows that
        // neither refusal left an entry behind.
        const auto run = [&](const boost::shared_ptr<CCodeOrderParam>& p) {
            return ordinary ? Access::ordinaryOperations(p, 10.0, entries) : Access::operations(p, 10.0, entries);
        };
        EXPECT_EQ("参数账号为空!", run(withoutAccount));
        EXPECT_EQ(paramLogTag(unknown) + " 无有效数据!", run(unknown));
        EXPECT_TRUE(entries.empty());
    }
}

TEST_F(OperationChoice, AnOrdinaryOrderIsCutIntoOrdersWithinTheInstrumentsBounds) {
    // The bounds are the smallest order, the largest order and the smallest sell: 100, 1000 and 1.
    // That is why a buy of 50 is refused and a sell of 50 passes.
    putInstrument("SH", "600000", 100, 1000, 1);
    // A record with zero bounds differs from having no record: 600001 takes 5000000 in one order,
    // while 600002, which is not put here, is refused with a text that names no bounds.
    putInstrument("SH", "600001", 0, 0);
    const struct {
        const char* code;
        int operation;
        int64_t volume;
        std::vector<SOperation> entries;
        const char* text;
    } cases[] = {
        {"600000", 18, 500, {entry(BUY, NO_OFFSET, 500)}, ""},
        {"600000", 18, 1000, {entry(BUY, NO_OFFSET, 1000)}, ""},
        {"600000", 18, 50, {}, "不合法委托数量 num:50 market:SH code:600000 minOrderVolume:100 maxOrderVolume:1000"},
        // Above the largest order: orders of that size and the rest, unless the rest is below the minimum.
        {"600000", 18, 2500, {entry(BUY, NO_OFFSET, 1000), entry(BUY, NO_OFFSET, 1000), entry(BUY, NO_OFFSET, 500)}, ""},
        {"600000", 18, 3000, {entry(BUY, NO_OFFSET, 1000), entry(BUY, NO_OFFSET, 1000), entry(BUY, NO_OFFSET, 1000)}, ""},
        {"600000", 18, 1001, {}, "不合法委托数量 num:1001 market:SH code:600000 minOrderVolume:100 maxOrderVolume:1000"},
        {"600000", 18, 2050, {}, "不合法委托数量 num:2050 market:SH code:600000 minOrderVolume:100 maxOrderVolume:1000"},
        // A sell of odd lots keeps to the sell minimum.
        {"600000", 19, 50, {entry(SELL, NO_OFFSET, 50)}, ""},
        {"600000", 18, 0, {}, ""},
        // Bounds of 0 are open.
        {"600001", 18, 5000000, {entry(BUY, NO_OFFSET, 5000000)}, ""},
        {"600002", 18, 100, {}, "不合法委托数量 num:100 market:SH code:600002"},
    };
    for (const auto& c : cases) {
        std::vector<SOperation> entries;
        EXPECT_EQ(c.text, Access::ordinaryOperations(param("SH", c.code, c.operation, c.volume), 10.0, entries))
            << c.code << " " << c.volume;
        EXPECT_EQ(c.entries, entries) << c.code << " " << c.volume;
    }
}

// Operation 6 on SF has two candidates, 2 and 1, so the result must equal that of the operations
// query: 60 and 40 under the single-order cap, both closing today's position.
TEST_F(OperationChoice, AnOrdinaryOrderOfSeveralCandidatesIsSplitByTheVolumeQuery) {
    putInstrument("SF", "cu2603", 0, 60);
    std::vector<SOperation> entries;
    EXPECT_EQ("", Access::ordinaryOperations(param("SF", "cu2603", 6, 100), 10.0, entries));
    EXPECT_EQ((std::vector<SOperation>{entry(SELL, CLOSE_TODAY, 60), entry(SELL, CLOSE_TODAY, 40)}), entries);
}

// Market names are matched exactly here too: lower-case "sh" misses the rules for SH and ends at
// the word used for everything else.
TEST_F(OperationChoice, UnitWordOfAnInstrument) {
    const struct {
        const char* market;
        const char* code;
        const char* unit;
    } cases[] = {
        {"SH", "600000", "股"},  {"HGT", "00700", "股"},  {"SSEHKEX", "00700", "股"}, {"SGT", "00700", "股"},
        {"SZSEHKEX", "00700", "股"}, {"HK", "00700", "股"},
        {"SZ", "160105", "份"},  {"SH", "510050", "份"},  {"SZ", "159001", "份"},
        {"SH", "010107", "张"},  {"SH", "204001", "张"},  {"SZ", "131810", "张"},  {"SZ", "123001", "张"},
        {"SHO", "10009001", "张"}, {"SZO", "90000001", "张"},
        // The first rule that matches wins: a share-unit market before its types, funds before options.
        {"SHO", "510050", "份"},
        {"IF", "IF2603", "手"},  {"XF", "ab2603", "手"},  {"sh", "600000", "手"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.unit, Access::codeUnit(c.market, c.code)) << c.market << " " << c.code;
}

TEST_F(OperationChoice, TradingStatusOfTheAccountsMarket) {
    // Built from the fixture account's identifying fields, so the status query, which takes this
    // other account type, finds the same account data.
    auto account = boost::make_shared<CAccountInfoV2>();
    account->m_nBrokerType = m_account->m_nBrokerType;
    account->m_nPlatformID = m_account->m_nPlatformID;
    account->m_strBrokerID = m_account->m_strBrokerID;
    account->m_strAccountId = m_account->m_strAccountId;
    // Has an id that no data is registered for.
    auto stranger = boost::make_shared<CAccountInfoV2>();
    stranger->m_strAccountId = "X9";

    // Exchange checking off: never looked at.
    putStatus("SH", "", '1');
    // Status '1' would refuse the order, as the same call shows once checking is on.
    EXPECT_TRUE(CCommonTradeFunc::isTradingStatus(account, "SH", "600000", OPT_BUY));

    m_taskCenter->setCheckExchange(true);
    EXPECT_FALSE(CCommonTradeFunc::isTradingStatus(account, "SH", "600000", OPT_BUY));
    // A missing or unknown account counts as trading: the check blocks only when a status for the
    // account says so.
    EXPECT_TRUE(CCommonTradeFunc::isTradingStatus(nullptr, "SH", "600000", OPT_BUY));
    EXPECT_TRUE(CCommonTradeFunc::isTradingStatus(stranger, "SH", "600000", OPT_BUY));
    // Only the market's own record counts.
    putStatus("SZ", "000001", '1');
    EXPECT_TRUE(CCommonTradeFunc::isTradingStatus(account, "SZ", "000001", OPT_BUY));
    putStatus("SH", "", '2');
    EXPECT_TRUE(CCommonTradeFunc::isTradingStatus(account, "SH", "600000", OPT_BUY));
    // The list names the operations allowed under status '2'. With OPT_SELL alone a buy is refused
    // and a sell passes, while the empty list before it let the buy through.
    putStatus("SH", "", '2', {OPT_SELL});
    EXPECT_FALSE(CCommonTradeFunc::isTradingStatus(account, "SH", "600000", OPT_BUY));
    EXPECT_TRUE(CCommonTradeFunc::isTradingStatus(account, "SH", "600000", OPT_SELL));
    putStatus("SH", "", '3');
    EXPECT_FALSE(CCommonTradeFunc::isTradingStatus(account, "SH", "600000", OPT_BUY));
}

}  // namespace
}  // namespace kdservice
