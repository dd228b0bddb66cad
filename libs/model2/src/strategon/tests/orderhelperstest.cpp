// The order helpers of the script's API: price styles, account valuation through the host's paper
// commander and its broker counter, the sizing and refusals of the stock, credit, futures and
// margin members, and the account-group hedge and basket orders.
#include "PaperTradeCommander.h"
#include "enginelog.h"
#include "enginetest.h"
#include "loadedstrategies.h"
#include "motorlib/FormulaEnv.h"
#include "python/pyorderfunctions.h"
#include "python/strategon.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

// Evaluates order calls as script text and compares the order each one places, its return value
// and its bar messages with tables of expected results. The fixture's call() runs an expression on
// a loaded strategy, drains the trade loop and then takes the order from the strategy's queue or
// from the paper commander. book() sets up the cash, positions and prices that the valuations read
// through that commander. The commander and the stock type table are process-wide, so SetUp
// installs both and TearDown takes them out. Two tests call the C++ valuations directly, through
// functions placed in the script's scope.
#define ORDER_HELPERS_TEST KD_ENGINE_SUITE(OrderHelpers)

namespace {

// The context gets this many bars and stands on the last of them, index 9, which is also the entry
// that bar_timetags.back() reaches.
constexpr int kBars = 10;
constexpr int kBarMessage = 23;
const char* const kAccount = "acct";

// The classifier rows the helpers ask about: the 688/689 board, SH and SZ repurchases.
const char* const kStockTypes = "stock 277 SH 688### 689###\nstock 126 SH 204###\nstock 100017 SZ 1318##\n";

// A holding is worth volume times price: 10 at 10.0 adds 100 to the account's market value.
struct Holding {
    std::string exchange;
    std::string instrument;
    int64_t volume;
    double price;
};

// The order a call hands to passorder, as the strategy queued it (quick trade 0) or the commander
// received it (any other quick trade).
struct Order {
    int opType = 0;
    int orderType = 0;
    std::string account;
    std::string code;
    int prType = 0;
    double price = 0;
    double volume = 0;
    // Stays true for expected rows that leave it out, so a row has to end in false to ask for an
    // order that went to the commander.
    bool queued = true;
};

// No order placed.
const Order kNone{-1, 0, "", "", 0, 0, 0};

// Prices and volumes are compared without a tolerance, so the figures in the tables have to be hit
// exactly.
bool operator==(const Order& a, const Order& b) {
    return a.opType == b.opType && a.orderType == b.orderType && a.account == b.account && a.code == b.code &&
           a.prType == b.prType && a.price == b.price && a.volume == b.volume && a.queued == b.queued;
}

// Lets a failed comparison print both orders in readable form instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Order& o) {
    return out << o.opType << "/" << o.orderType << " " << o.account << " " << o.code << " pr " << o.prType << " @"
               << o.price << " x" << o.volume << (o.queued ? " queued" : " sent");
}

class ORDER_HELPERS_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        // The table belongs to a singleton shared by the whole process. Without these rows
        // 688001.SH and 204001.SH would not be told apart from ordinary stocks; TearDown parses an
        // empty text to remove them.
        ASSERT_TRUE(utils::CSingletonT<kdservice::StockTypeCenter>::instance()->parse(kStockTypes).isSuccess());
        // The map is read when a price is asked for, not now, so book() can fill it later. An
        // instrument without an entry is priced at 0.
        m_commander->setLastPriceSource([this](const std::string& exchange, const std::string& instrument) {
            const auto found = m_prices.find(instrument + "." + exchange);
            return found == m_prices.end() ? 0.0 : found->second;
        });
        se::FormulaEnv::s_tradeCommander = m_commander;
        se::RPCFormulaParam param = testRunParam("helpers");
        param.m_bTradeFuncEnabled = true;
        m_strategy = m_strategies.load(param, "", std::make_shared<RecordingQuoteSub>());
        // The context is changed on the work loop. A time tag of 0 leaves the time out of a bar
        // message, which is why the refusals in the tables end in a comma and a line break.
        onWork([&] {
            se::ContextInfo& context = m_strategy->getContextInfo();
            context.bar_timetags.assign(kBars, 0);  // bar messages without a time
            context.time_tick_size.set(kBars);
            context.current_bar.set(kBars - 1);
            context.previous_bar = kBars - 1;
            context.last_bar = 1;
            context.arrived_data_type = 1;
            context.account_id = kAccount;
        });
    }

    void TearDown() override {
        // The trade loop is emptied while the commander is still installed, so work left by the
        // last call does not run without it.
        drainLoop(g_tradeLoop);
        se::FormulaEnv::s_tradeCommander.reset();
        ASSERT_TRUE(utils::CSingletonT<kdservice::StockTypeCenter>::instance()->parse("").isSuccess());
    }

    // The account's cash and holdings at the counter, opened under the type, and the holdings' prices.
    void book(double cash, const std::vector<Holding>& holdings, const std::string& type = "stock") {
        host::CounterAccount account;
        account.id = kAccount;
        account.funds = cash;
        for (const auto& holding : holdings) {
            // Positions are keyed by the instrument alone; the exchange reaches the counter
            // through addInstrument, and the price map uses both, as in 600000.SH.
            account.positions[holding.instrument] = holding.volume;
            m_counter->addInstrument({holding.exchange, holding.instrument});
            m_prices[holding.instrument + "." + holding.exchange] = holding.price;
        }
        // The tables open the same account id again and again, and each row counts on its own cash
        // and holdings replacing those of the row before.
        m_commander->openAccount(account, type);
    }

    // Clears what earlier calls left, evaluates the call, and gives its result, the one order it
    // placed (none: opType -1) and the bar messages it showed.
    struct Outcome {
        int result;
        Order order;
        std::vector<std::string> messages;
    };
    // Only what this call adds is looked at. The queue is cleared first, while the commander's
    // calls and the messages pile up over the test, so their counts are noted beforehand and only
    // later entries are used.
    Outcome call(const std::string& expression) {
        se::StrategonTestAccess access(*m_strategy);
        access.passorders().clear();
        const size_t sentBefore = m_commander->orderCalls().size();
        const size_t messagesBefore = m_strategies.messages().size();
        Outcome outcome{evalInScript<int>(*m_strategy, expression), kNone, {}};
        // The loop has to run dry before the commander's calls are read, or an order handed over
        // there could be missed.
        drainLoop(g_tradeLoop);
        const auto messages = m_strategies.messages();
        for (size_t i = messagesBefore; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].first, kBarMessage);
            outcome.messages.push_back(messages[i].second);
        }
        const auto calls = m_commander->orderCalls();
        // The queued orders and the newly sent ones together may be one at most, since Outcome has
        // room for a single order and a second would go unnoticed.
        EXPECT_LE(access.passorders().size() + calls.size() - sentBefore, 1u) << expression;
        if (!access.passorders().empty()) {
            const se::PassorderArguments& r = *access.passorders().begin()->second;
            // Seven values are given, so queued keeps its default of true; the branch for sent
            // orders adds the false.
            outcome.order = {r.opType, r.orderType, r.accountID, r.orderCode, r.prType, r.modelPrice, r.modelVolume};
        } else if (calls.size() > sentBefore) {
            const se::PaperOrderCall& c = calls.back();
            outcome.order = {c.opType, c.orderType, c.accountID, c.orderCode, c.prType, c.price, c.volume, false};
        }
        return outcome;
    }

    std::shared_ptr<host::BrokerCounter> m_counter = std::make_shared<host::BrokerCounter>();
    // Must stay below m_counter, because members are initialised in the order of declaration and
    // the commander is built from the counter.
    std::shared_ptr<se::PaperTradeCommander> m_commander = std::make_shared<se::PaperTradeCommander>(m_counter);
    std::map<std::string, double> m_prices;
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
};

// The sale styles run from SALE5 at 0 up to SALE1 at 4, LATEST is 5, and the buy styles go on from
// there, so Buy3 gives 8. A text that matches no style gives -1, and a single blank at either end
// is enough for that.
TEST(KD_ENGINE_SUITE(PriceStyles), AreComparedInCapitalsWithoutTrimming) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"SALE5", 0}, {"sale1", 4}, {"latest", 5}, {"Buy3", 8}, {"BUY5", 10}, {"Fix", 11},     {"MARKET", 12},
        {"hang", 13}, {"COMPETE", 14}, {" LATEST", -1}, {"LATEST ", -1}, {"", -1},   {"BEST", -1}, {"BUY6", -1}};
    for (const auto& c : cases) EXPECT_EQ(se::priceStyleToPrType(c.first), c.second) << "'" << c.first << "'";
}

// Each member's sizing through the host's commander: account 'acct' of the context unless the
// call names one.
TEST_F(ORDER_HELPERS_TEST, MembersSizeTheirOrdersFromTheAccountBook) {
    // Cash 600; 100 of the positions' 400 in 600000.SH, all of it sellable.
    const std::vector<Holding> small = {{"SH", "600000", 10, 10.0}, {"SZ", "000001", 30, 10.0}};
    // Cash 100; 400 of the positions' 900 in 600000.SH.
    const std::vector<Holding> large = {{"SH", "600000", 40, 10.0}, {"SZ", "000001", 50, 10.0}};
    // Cash 600; one position worth 400.
    const std::vector<Holding> single = {{"SH", "600000", 40, 10.0}};
    // With the small book the total is 600 + 400 = 1000. A ratio of 0.5 therefore orders 500,
    // while 0.7 needs 700 and is refused for the 600 in cash. Selling 0.5 also means 500, but only
    // 100 of the stock can be sold. A target value of 40 against the 100 held sells 60, and a
    // target ratio of 0.5 buys 500 - 100 = 400.
    struct Case {
        std::string call;
        double cash;
        std::vector<Holding> holdings;
        Order order;  // opType -1: none
        // The full text of the one bar message a refused call shows; empty where the call must
        // show none.
        std::string refusal;
    };
    // The price of -1 in most rows is what an order carries when the call gives none. A FIX style
    // is the exception that needs one, and the marginsec_open row shows the refusal.
    const std::string sh = "600000.SH";
    // In the large book 40 shares are worth 400 of a total of 1000. A target of 0.9 lacks 500
    // against 100 in cash, and its message names the missing ratio 0.5, not 0.9. With the single
    // holding, a target of 1.0 needs 1000 - 400 = 600, exactly the cash, and is still ordered. A
    // stock target of 0 sells by type 1123 with volume 1.0, where the credit member sells the
    // value 100. A lot is 100 shares, but one order_lots lot of 688001.SH gives 200 and the credit
    // member gives 100.
    const std::vector<Case> cases = {
        {"order_lots('600000.SH', 2.5, C)", 0, {}, {23, 1101, kAccount, sh, 5, -1, 250}, ""},
        {"order_lots('600000.SH', 0.0, C)", 0, {}, {24, 1101, kAccount, sh, 5, -1, 0}, ""},
        {"order_lots('688001.SH', 1, C)", 0, {}, {23, 1101, kAccount, "688001.SH", 5, -1, 200}, ""},
        {"credit_order_lots('688001.SH', 1.0, C)", 0, {}, {33, 1101, kAccount, "688001.SH", 5, -1, 100}, ""},
        {"credit_order_lots('600000.SH', -3.0, C)", 0, {}, {34, 1101, kAccount, sh, 5, -1, 300}, ""},
        {"order_shares('600000.SH', -300.0, 'BUY1', C, 'other')", 0, {}, {24, 1101, "other", sh, 6, -1, 300}, ""},
        {"order_value('600000.SH', 500.0, 'FIX', 10.5, C)", 0, {}, {23, 1102, kAccount, sh, 11, 10.5, 500}, ""},
        {"order_percent('600000.SH', 1.5, C)", 600, small, kNone,
         "[系统][ERROR][order_percent] 代码 600000.SH 输入的比例1.500000超出范围[-1,1],\n"},
        {"order_percent('204001.SH', 2.0, 'LATEST', 1.0, C)", 600, small, kNone,
         "[系统][ERROR][order_percent]代码 204001.SH,不支持回购交易,\n"},
        {"order_percent('600000.SH', 0.5, C)", 600, small, {23, 1102, kAccount, sh, 5, -1, 500}, ""},
        {"order_percent('600000.SH', 0.0, C)", 600, small, {24, 1102, kAccount, sh, 5, -1, 0}, ""},
        {"order_percent('600000.SH', -0.5, C)", 600, small, kNone,
         "[系统][ERROR][order_percent]代码600000.SH,总市值400,可交易持仓市值100不足以卖出这个比例-0.5的单,\n"},
        {"order_percent('600000.SH', 0.7, C)", 600, small, kNone,
         "[系统][ERROR][order_percent]代码600000.SH,总市值400,可用资金600不足以买入这个比例0.7的单,\n"},
        {"credit_order_percent('204001.SH', 0.5, C)", 600, small, {33, 1102, kAccount, "204001.SH", 5, -1, 500}, ""},
        {"credit_order_percent('600000.SH', 0.7, C)", 600, small, kNone,
         "[系统][ERROR][credit_order_percent]代码600000.SH,总市值400,可用资金600不足以下这个目标比例0.7的单,\n"},
        {"order_target_value('600000.SH', 0.0, C, quckTrade=1)", 600, small, {24, 1123, kAccount, sh, 5, -1, 1.0}, ""},
        {"order_target_value('600000.SH', 1e-12, C)", 600, small, {24, 1123, kAccount, sh, 5, -1, 1.0}, ""},
        {"order_target_value('600000.SH', 40.0, C)", 600, small, {24, 1102, kAccount, sh, 5, -1, 60}, ""},
        {"credit_order_target_value('600000.SH', 0.0, C)", 600, small, {34, 1102, kAccount, sh, 5, -1, 100}, ""},
        {"order_target_percent('600000.SH', 0.5, C)", 600, small, {23, 1102, kAccount, sh, 5, -1, 400}, ""},
        {"order_target_percent('600000.SH', 1.0, C, quckTrade=1)", 600, small, {23, 1123, kAccount, sh, 5, -1, 1.0},
         ""},
        {"order_target_percent('600000.SH', 0.9, C)", 100, large, kNone,
         "[系统][ERROR][order_target_percent]代码600000.SH,总市值900,可用资金100不足以下这个目标比例0.5的单,\n"},
        {"order_target_percent('600000.SH', -0.1, 'SALE1', C)", 600, small, kNone,
         "[系统][ERROR][order_target_percent] 代码 600000.SH 输入的比例-0.100000超出范围[0,1],\n"},
        {"credit_order_target_percent('600000.SH', 1.0, C)", 600, single, {33, 1102, kAccount, sh, 5, -1, 600}, ""},
        // An account worth nothing is short of cash for any ratio, never a division by zero.
        {"order_target_percent('600000.SH', 0.5, C)", 0, {}, kNone,
         "[系统][ERROR][order_target_percent]代码600000.SH,总市值0,可用资金0不足以下这个目标比例0.5的单,\n"},
        {"credit_order_target_percent('600000.SH', 0.5, C)", 0, {}, kNone,
         "[系统][ERROR][credit_order_target_percent]代码600000.SH,总市值0,可用资金0不足以下这个目标比例0.5的单,\n"},
        {"order_percent('600000.SH', float('nan'), C)", 600, small, kNone,
         "[系统][ERROR][order_percent] 代码 600000.SH 输入的比例nan超出范围[-1,1],\n"},
        {"buy_open('IF2603.IF', -2.0, C)", 0, {}, {0, 1101, kAccount, "IF2603.IF", 5, -1, -2}, ""},
        {"sell_close_ydayfirst('IF2603.IF', 1.0, 'HANG', C)", 0, {}, {7, 1101, kAccount, "IF2603.IF", 13, -1, 1}, ""},
        {"margincash_direct_refund('600000.SH', 1000.0, C)", 0, {}, {32, 1101, kAccount, sh, 12, -1, 1000}, ""},
        {"marginsec_open('600000.SH', 100.0, 'fix', C)", 0, {}, kNone,
         "[系统][ERROR][marginsec_open]选价类型是指定价的必须要传入价格,\n"},
        // Quick trade 2 sends at once, the code converted as the engine sends it.
        {"order_lots('600000.SH', 1.0, C, quckTrade=2)", 0, {}, {23, 1101, kAccount, "SH600000", 5, -1, 100, false}, ""},
    };
    for (const auto& c : cases) {
        // The account is opened under the type the member looks for. rfind with position 0 can
        // match only at the start, so it tests for the prefix.
        book(c.cash, c.holdings, c.call.rfind("credit_", 0) == 0 ? "credit" : "stock");
        const Outcome outcome = call(c.call);
        // A refusal is expected to return -1 and place nothing, and a placed order to return 0, so
        // both follow from the one expected order.
        EXPECT_EQ(outcome.result, c.order.opType == -1 ? -1 : 0) << c.call;
        EXPECT_EQ(outcome.order, c.order) << c.call;
        EXPECT_EQ(outcome.messages, c.refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.refusal})
            << c.call;
    }
}

TEST_F(ORDER_HELPERS_TEST, TheFixedStyleWithoutAPriceIsRefusedWithTheBarTime) {
    // Only the last entry is set, as that is the bar the context stands on. The value is in
    // milliseconds.
    onWork([&] { m_strategy->getContextInfo().bar_timetags.back() = 1766108100000; });  // 2025-12-19 09:35
    const Outcome outcome = call("order_lots('600000.SH', 1.0, 'fix', C)");
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.order.opType, -1);
    // The same refusal as in the table above, now with the bar's time between the comma and the
    // line break.
    EXPECT_EQ(outcome.messages,
              std::vector<std::string>{"[系统][ERROR][order_lots]选价类型是指定价的必须要传入价格,20251219 09:35:00\n"});
    // Form 3 passes FIX with any price.
    EXPECT_EQ(call("order_lots('600000.SH', 1.0, 'FIX', -1.0, C)").order,
              (Order{23, 1101, kAccount, "600000.SH", 11, -1, 100}));
}

// The functions are bound into the script's scope, so they run inside a script evaluation like the
// order members do.
TEST_F(ORDER_HELPERS_TEST, WithoutACommanderTheValuationsFailInTurn) {
    se::FormulaEnv::s_tradeCommander.reset();
    onWork([&] {
        scriptScope(*m_strategy)["valuations"] = py::cpp_function([] {
            std::string error;
            // A braced list is evaluated from left to right, so the order of the three calls is
            // fixed. They share one error string and each adds its own text to it, which gives the
            // joined message expected below.
            const double values[] = {se::getMarketValue(kAccount, "stock", error, ""),
                                     se::getMarketCanOrderValue(kAccount, "stock", error, "600000.SH"),
                                     se::getAvailableCash(kAccount, "stock", error)};
            for (double value : values) EXPECT_EQ(value, -1.0);
            return error;
        });
    });
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(evalInScript<std::string>(*m_strategy, "valuations()"),
              "[pyOrderFunctions][getMarketValue]没有获取到资金账号！[pyOrderFunctions][getMarketCanOrderValue]"
              "没有获取到资金账号！[pyOrderFunctions][getAvailableCash]没有获取到资金账号！");
    // One line for each valuation, in the order of the calls, so lines[1] comes from
    // getMarketCanOrderValue.
    const auto lines = log.matching("accountPtr is NULL!");
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) EXPECT_EQ(line.level, utils::LOG_ERROR);
    EXPECT_NE(lines[1].text.find("[pyOrderFunctions][getMarketCanOrderValue]accountPtr is NULL!"), std::string::npos);
    // Lots still order with the step 1, 200 on the 688 board; the percent members refuse.
    EXPECT_EQ(call("order_lots('600000.SH', 3.0, C)").order.volume, 3);
    EXPECT_EQ(call("order_lots('688001.SH', 1.0, C)").order.volume, 200);
    // The refusal carries the text of the failed valuation between the code and the closing comma,
    // which tells a missing account from a lack of cash.
    EXPECT_EQ(call("order_target_value('600000.SH', 5.0, C)").messages,
              std::vector<std::string>{"[系统][ERROR][order_target_value]代码 600000.SH,[pyOrderFunctions]"
                                       "[getMarketValue]没有获取到资金账号！,\n"});
}

TEST_F(ORDER_HELPERS_TEST, ValuationsMatchPositionsByCodeAndMarketExactly) {
    // The holdings are worth 10 * 10 = 100 and 30 * 2 = 60, hence 160 for both together.
    book(250, {{"SH", "600000", 10, 10.0}, {"SZ", "000001", 30, 2.0}});
    onWork([&] {
        scriptScope(*m_strategy)["value_of"] = py::cpp_function([](const std::string& code, bool tradable) {
            std::string error;
            const double value = tradable ? se::getMarketCanOrderValue(kAccount, "stock", error, code)
                                          : se::getMarketValue(kAccount, "stock", error, code);
            // A code that matches no position is worth 0 and is not an error.
            EXPECT_EQ(error, "") << code;
            return value;
        });
        scriptScope(*m_strategy)["cash_of"] = py::cpp_function([](const std::string& account, const std::string& type) {
            std::string error;
            const double cash = se::getAvailableCash(account, type, error);
            // Both values go back as a tuple, so an expression can pick the cash with [0] or the
            // error text with [1].
            return py::make_tuple(cash, error);
        });
    });
    // An empty code counts every position for the market value but none for the tradable value.
    // The market's case matters, so 600000.sh finds nothing, while the account type is matched in
    // either case.
    const std::vector<std::pair<std::string, double>> cases = {
        {"value_of('', False)", 160},           {"value_of('600000.SH', False)", 100}, {"value_of('600000.sh', False)", 0},
        {"value_of('600001.SH', False)", 0},    {"value_of('', True)", 0},             {"value_of('000001.SZ', True)", 60},
        {"cash_of('acct', 'stock')[0]", 250},   {"cash_of('acct', 'STOCK')[0]", 250}, {"cash_of('nobody', 'stock')[0]", -1}};
    for (const auto& c : cases) EXPECT_EQ(evalInScript<double>(*m_strategy, c.first), c.second) << c.first;
    // The account exists, but it was opened as stock, so asking for it under another type fails as
    // it does for an unknown id.
    EXPECT_EQ(evalInScript<std::string>(*m_strategy, "cash_of('acct', 'future')[1]"),
              "[pyOrderFunctions][getAvailableCash]没有获取到资金账号！");
    // A sell order working at the counter holds back what can be sold.
    std::string sysId, error;
    // Of the 30 shares 10 are tied up by this order, which leaves 20 at 2.0, or 40.
    ASSERT_TRUE(m_counter->placeOrder({kAccount, "SZ", "000001", "r", host::OrderSide::Sell, 2.0, 10}, sysId, error))
        << error;
    EXPECT_EQ(evalInScript<double>(*m_strategy, "value_of('000001.SZ', True)"), 40);
}

// No account is opened here, because these orders take their volume from the call and not from a
// valuation.
TEST_F(ORDER_HELPERS_TEST, GroupHedgeAndBasketOrdersPassTheirCodesOn) {
    // Pairs of groups and codes are joined by a comma, even when both are empty. The stock, credit
    // and margin baskets turn -5 into a sale of 5, while the futures ones keep the sign. Unlike
    // order_lots, the basket order with FIX and no price goes out with -1, and the unknown style
    // BEST is passed on as -1 too.
    const std::vector<std::pair<std::string, Order>> cases = {
        {"group_hedge_order_sell_weight('g1', 'g2', 'c1', 'c2', 10.0, 3.5, 'BUY1', C)", {26, 2332, "g1,g2", "c1,c2", 6, 3.5, 10}},
        {"group_hedge_order_buy_volume('', '', '', '', 1.0, 2.0, C)", {25, 2331, ",", ",", 5, 2.0, 1}},
        {"group_hedge_order_buy_available('a', 'b', 'x', 'y', 5, 1, 'BEST', C)", {25, 2333, "a,b", "x,y", -1, 1, 5}},
        {"basket_accgroup_order('g', 'b', -5.0, C)", {26, 2201, "g", "b", 5, -1, 5}},
        {"basket_accgroup_order('g', 'b', 0.0, C)", {26, 2201, "g", "b", 5, -1, 0}},
        {"basket_accgroup_credit_order_weight('g', 'b', 2.0, 'SALE2', C)", {33, 2202, "g", "b", 3, -1, 2}},
        {"basket_accgroup_buy_open('g', 'b', -5.0, C)", {40, 2201, "g", "b", 5, -1, -5}},
        {"basket_accgroup_marginsec_close('g', 'b', -5.0, 'FIX', C)", {29, 2201, "g", "b", 11, -1, 5}},
        {"basket_accgroup_sell_close_ydfirst_weight('g', 'b', -1.0, 'MARKET', 9.5, C)", {47, 2202, "g", "b", 12, 9.5, -1}},
        {"basket_accgroup_order_accavailable('g', 'b', 3.0, C)", {25, 2203, "g", "b", 5, -1, 3}},
    };
    for (const auto& c : cases) {
        const Outcome outcome = call(c.first);
        EXPECT_EQ(outcome.result, 0) << c.first;
        EXPECT_EQ(outcome.order, c.second) << c.first;
    }
}

TEST_F(ORDER_HELPERS_TEST, FormsAreChosenByTypeAndKeyword) {
    // The keyword is spelled quckTrade, so quickTrade is refused, and its value must be an
    // integer, so 1.0 is refused as well. The last two rows show that the same arguments work by
    // position or by name; an empty text means nothing was raised.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"raised(lambda: order_lots('600000.SH', 1.0, C, quickTrade=1))", "TypeError"},
        {"raised(lambda: order_lots('600000.SH', 1.0, C, quckTrade=1.0))", "TypeError"},
        {"raised(lambda: margincash_direct_refund('600000.SH', 1.0, 'LATEST', C))", "TypeError"},
        {"raised(lambda: basket_accgroup_order('g', 'b', 1.0, C, 'acct'))", "TypeError"},
        {"raised(lambda: group_hedge_order_buy_volume('a', 'b', 'c', 'd', 1.0, 2.0, accountID='x', C=C))",
         "TypeError"},
        {"raised(lambda: order_lots('600000.SH', 1.0, C, 'acct', 0))", ""},
        {"raised(lambda: order_lots(orderCode='600000.SH', modelVolume=1.0, contextInfo=C))", ""},
    };
    // The helper has to be defined in the script before the rows can call it. It returns the type
    // name of the exception, so a refusal can be compared as text.
    execInScript(*m_strategy, kRaisedHelperSource);
    for (const auto& c : cases) EXPECT_EQ(evalInScript<std::string>(*m_strategy, c.first), c.second) << c.first;
}

}  // namespace
