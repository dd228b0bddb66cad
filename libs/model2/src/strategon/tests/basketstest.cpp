// Baskets, Hong Kong connect exchange rates, income-swap strategies and DMA white lists a script
// passes to and reads from its trade commander.
#include "enginelog.h"
#include "motorlib/FormulaEnv.h"
#include "recordingcommander.h"
#include "scripttest.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/stl.h>  // the lists of the expressions

#include <boost/make_shared.hpp>

#include <memory>
#include <string>
#include <vector>

// Runs Python expressions against the functions a script uses for baskets, exchange rates, swap
// strategies and white lists, and compares both ends of the call. SetUp puts a new
// RecordingCommander into the static FormulaEnv::s_tradeCommander; a test fills what the commander
// holds, or reads what it stored, around an expression that goes through the script's call helper.
// Several tests then reset the static pointer to see the result without a commander, while
// m_commander keeps the recorder alive for further checks.
#define BASKETS_TEST KD_ENGINE_SUITE(Baskets)

namespace {

using Texts = std::vector<std::string>;

// call(C, f, *args) calls f from a frame that holds the context, as the script's callbacks do.
const char* const kScript = "def call(C, f, *args):\n    return f(*args)\n";

// The entry as the commander got it.
std::string describe(const se::CBasketStockData& entry) {
    // std::to_string prints doubles with six decimals, so a weight of 0.5 reads 0.500000. The bars
    // keep empty fields visible: an entry without market and code starts with "||".
    return entry.m_strMarket + "|" + entry.m_strCode + "|" + entry.m_strBasketName + "|" +
           std::to_string(entry.m_dWeight) + "|" + std::to_string(entry.m_nQuantity) + "|" +
           std::to_string(entry.m_nOptType) + "|" + std::to_string(entry.m_dTriggerPrice) + "|" +
           std::to_string(entry.m_nTriggerType);
}

class BASKETS_TEST : public ScriptTest {
protected:
    void SetUp() override {
        se::FormulaEnv::s_tradeCommander = m_commander;
        useQuotesForProcess();
        loadStrategy("baskets", kScript);
    }
    // A test may already have cleared the pointer; resetting it again does nothing.
    void TearDown() override { se::FormulaEnv::s_tradeCommander.reset(); }

    // gtest builds a new fixture object for each test, so records and prepared answers do not
    // carry over.
    std::shared_ptr<RecordingCommander> m_commander = std::make_shared<RecordingCommander>();
};

TEST_F(BASKETS_TEST, SetBasketSendsTheCompleteEntries) {
    struct Case {
        const char* basket;
        bool sent;
        int brokerType;
        Texts entries;
    };
    // Both name and stocks must be present: b6 lacks the one, the last case the other, and both
    // give False with nothing stored. An empty stocks list still counts as a basket and is sent.
    // Trigger price and type are optional and read 0 when left out.
    const Case cases[] = {
        {"{'name': 'b1', 'brokerType': 3, 'stocks': [{'stock': '600000.SH', 'weight': 0.5, 'quantity': 100, "
         "'optType': 23, 'triggerPrice': 10.5, 'triggerType': 2}]}",
         true, 3, {"SH|600000|b1|0.500000|100|23|10.500000|2"}},
        // An entry without optType is dropped, the rest sent; the broker type stays the record's own.
        {"{'name': 'b2', 'stocks': [{'stock': '600000.SH', 'weight': 1, 'quantity': 5}, "
         "{'stock': '000001.SZ', 'weight': 1, 'quantity': 2 ** 40, 'optType': 24}]}",
         true, 2, {"SZ|000001|b2|1.000000|1099511627776|24|0.000000|0"}},
        // A tuple of entries, and entries given as pairs, which dict() takes.
        {"{'name': 'b3', 'stocks': ([('stock', '600000.SH'), ('weight', 2), ('quantity', 1), ('optType', 1)],)}",
         true, 2, {"SH|600000|b3|2.000000|1|1|0.000000|0"}},
        // A stock without "." has no market and no code.
        {"{'name': 'b4', 'stocks': [{'stock': '600000', 'weight': 1, 'quantity': 1, 'optType': 1}]}",
         true, 2, {"||b4|1.000000|1|1|0.000000|0"}},
        {"{'name': 'b5', 'stocks': []}", true, 2, {}},
        {"{'name': 'b6'}", false, 0, {}},
        {"{'stocks': []}", false, 0, {}},
    };
    for (const Case& c : cases) {
        m_commander->storedBaskets.clear();
        EXPECT_EQ(eval<bool>(std::string("call(C, set_basket, ") + c.basket + ")"), c.sent) << c.basket;
        // An ASSERT, because the lines below index storedBaskets[0].
        ASSERT_EQ(m_commander->storedBaskets.size(), c.sent ? 1u : 0u) << c.basket;
        if (!c.sent) continue;
        const se::CBasketSetting& stored = m_commander->storedBaskets[0];
        EXPECT_EQ(stored.m_nBrokerType, c.brokerType) << c.basket;
        Texts entries;
        for (const auto& entry : stored.m_vecStocks) entries.push_back(describe(entry));
        EXPECT_EQ(entries, c.entries) << c.basket;
    }
    // The commander's answer; without a commander nothing is sent.
    m_commander->basketAnswer = false;
    EXPECT_FALSE(eval<bool>("call(C, set_basket, {'name': 'b7', 'stocks': []})"));
    se::FormulaEnv::s_tradeCommander.reset();
    // Leaves the check below to b8 alone, whatever the calls before it stored.
    m_commander->storedBaskets.clear();
    EXPECT_FALSE(eval<bool>("call(C, set_basket, {'name': 'b8', 'stocks': []})"));
    EXPECT_TRUE(m_commander->storedBaskets.empty());
}

// One wrong type per basket: the name, the stock list, a weight, an entry, the broker type. The
// loop only asks that some exception is raised and leaves its type open.
TEST_F(BASKETS_TEST, SetBasketWithValuesThatDoNotConvertRaisesAndSendsNothing) {
    const char* const baskets[] = {
        "{'name': 1, 'stocks': []}",
        "{'name': 'b', 'stocks': 5}",
        "{'name': 'b', 'stocks': [{'stock': '600000.SH', 'weight': 'heavy', 'quantity': 1, 'optType': 1}]}",
        "{'name': 'b', 'stocks': [7]}",
        "{'name': 'b', 'brokerType': 'x', 'stocks': []}",
    };
    for (const char* basket : baskets)
        EXPECT_NE(eval<std::string>(std::string("raised(call, C, set_basket, ") + basket + ")"), "") << basket;
    // Pairs are taken for an entry but not for the basket itself, which must be a dict.
    EXPECT_EQ(eval<std::string>("raised(call, C, set_basket, [('name', 'b')])"), "TypeError");
    // Nothing clears the list between the calls, so one check covers all six.
    EXPECT_TRUE(m_commander->storedBaskets.empty());
}

TEST_F(BASKETS_TEST, GetBasketGivesTheNamedBasketsEntries) {
    se::CBasketStockData entry;
    entry.m_strMarket = "SH";
    entry.m_strCode = "600000";
    entry.m_dWeight = 0.5;
    // 2 to the 40th does not fit 32 bits; narrowing it on the way to Python would change the
    // number in the text.
    entry.m_nQuantity = 1LL << 40;
    entry.m_nOptType = 23;
    // The trigger values and the broker type are set although the script must not see them: the
    // expected dict has only name and stocks, and each entry four keys.
    entry.m_dTriggerPrice = 10.5;
    entry.m_nTriggerType = 2;
    m_commander->heldBasket.m_strName = "b1";
    m_commander->heldBasket.m_nBrokerType = 3;
    m_commander->heldBasket.m_vecStocks = {entry};
    // Comparing the repr fixes the key order as well as the values, and shows market and code
    // joined again as 600000.SH.
    EXPECT_EQ(eval<std::string>("repr(call(C, get_basket, 'b1'))"),
              "{'name': 'b1', 'stocks': [{'stock': '600000.SH', 'weight': 0.5, 'quantity': 1099511627776, "
              "'optType': 23}]}");
    // Checked before the next query adds its own name to the list.
    EXPECT_EQ(m_commander->askedBaskets, Texts{"b1"});
    // Names are matched with regard to case, so B1 does not find b1.
    EXPECT_EQ(eval<std::string>("repr(call(C, get_basket, 'B1'))"), "{}") << "another name";
    m_commander->heldBasket.m_vecStocks.clear();
    EXPECT_EQ(eval<std::string>("repr(call(C, get_basket, 'b1'))"), "{}") << "no entries";
    se::FormulaEnv::s_tradeCommander.reset();
    EXPECT_EQ(eval<std::string>("repr(call(C, get_basket, 'b1'))"), "{}");
}

TEST_F(BASKETS_TEST, ExchangeRatesComeInAscendingKeyOrder) {
    // Given in another order than expected back. The order is by character code, which puts the
    // capital of Mid before buy and sell.
    m_commander->heldRates = {{"sell", 0.91}, {"buy", 0.92}, {"Mid", 0.915}};
    EXPECT_EQ(eval<std::string>("repr(call(C, get_hkt_exchange_rate, 'A', 'STOCK'))"),
              "{'Mid': 0.915, 'buy': 0.92, 'sell': 0.91}");
    EXPECT_EQ(m_commander->askedRates, Texts{"A STOCK"});
    se::FormulaEnv::s_tradeCommander.reset();
    EXPECT_EQ(eval<std::string>("repr(call(C, get_hkt_exchange_rate, 'A', 'STOCK'))"), "{}");
}

TEST_F(BASKETS_TEST, SwapStrategiesAreCopiesOfTheCommandersRecords) {
    auto record = [](int64_t id) {
        auto r = boost::make_shared<se::SwapQueryStrategyResp>();
        r->m_nStrategyId = id;
        return r;
    };
    // The null record in the middle is skipped: three held records give a list of two.
    m_commander->heldSwapStrategies = {record(7), nullptr, record(9)};
    EXPECT_EQ(eval<Texts>("[type(r).__name__ + ' ' + str(r.m_nStrategyId) for r in "
                          "call(C, query_swap_income_strategy, 'A')]"),
              (Texts{"SwapQueryStrategyResp 7", "SwapQueryStrategyResp 9"}));
    // Writes to the first element of a newly queried list; the commander's record must still say 7
    // afterwards.
    execInScript(*m_strategy, "call(C, query_swap_income_strategy, 'A')[0].m_nStrategyId = 1");
    EXPECT_EQ(m_commander->heldSwapStrategies[0]->m_nStrategyId, 7);
    // The records are still held here, so the empty list comes from the answer alone.
    m_commander->swapAnswer = false;
    EXPECT_EQ(eval<size_t>("len(call(C, query_swap_income_strategy, 'A'))"), 0u) << "a false answer";
    se::FormulaEnv::s_tradeCommander.reset();
    EXPECT_EQ(eval<size_t>("len(call(C, query_swap_income_strategy, 'A'))"), 0u);
}

// The white list comes in the commander's key order as copies; a failed query gives no partial list.
TEST_F(BASKETS_TEST, DMAWhitelistEntriesComeInKeyOrderAsCopies) {
    auto entry = [](const char* code) {
        auto e = boost::make_shared<se::DMAWhitelistInfo>();
        e->stockCode = code;
        return e;
    };
    // Key a comes first although it is listed second, so 000001 leads the result; the null entry
    // under c is left out.
    m_commander->heldWhitelist = {{"b", entry("600000")}, {"a", entry("000001")}, {"c", nullptr}};
    EXPECT_EQ(eval<Texts>("[type(r).__name__ + ' ' + r.stockCode for r in call(C, get_DMA_whitelist, 'A', 'STOCK')]"),
              (Texts{"DMAWhitelistInfo 000001", "DMAWhitelistInfo 600000"}));
    EXPECT_EQ(m_commander->askedWhitelists, Texts{"A STOCK"});
    execInScript(*m_strategy, "call(C, get_DMA_whitelist, 'A', 'STOCK')[0].stockCode = 'x'");
    EXPECT_EQ(m_commander->heldWhitelist["a"]->stockCode, "000001");

    // The capture starts only here, so the queries above do not count.
    utils::ScopedLogCapture log(se::engineLogger());
    m_commander->whitelistAnswer = false;
    EXPECT_EQ(eval<size_t>("len(call(C, get_DMA_whitelist, 'A', 'STOCK'))"), 0u);
    const auto warnings = log.matching("[get_DMA_whitelist] query failed, account A");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, utils::LOG_WARN);
    se::FormulaEnv::s_tradeCommander.reset();
    EXPECT_EQ(eval<size_t>("len(call(C, get_DMA_whitelist, 'A', 'STOCK'))"), 0u);
    // Still the one line from the failed query, as this log was not cleared in between.
    EXPECT_EQ(log.matching("get_DMA_whitelist").size(), 1u) << "no commander, no line";
}

}  // namespace
