/*
 * Tests the order and cancel path of a HostPrimitive joined to a sample quote feed and a
 * BrokerCounter, and the DataPushes that tell subscribers what happened. An order enters the
 * primitive and the counter checks it. The answer comes back through a callback, while positions,
 * funds and order records land in the process-wide DataCenter. Snapshots published on the feed
 * then fill working orders. Replies and pushes arrive on another thread, so each test calls
 * waitUntilReplied() or releaseHeldReplies() before it reads results. Accounts must be opened
 * before the first order, and pushes set before the first event a test expects.
 */
#include "HostPrimitive.h"

#include "corerecs/OrderResp.h"
#include "corerecs/TradePushes.h"
#include "dealrecs/Positions.h"
#include "recordhub/DataCenter.h"

#include "utils/Hash.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace host {
namespace {

class HostPrimitiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion cannot sit in sampleFeed(), which returns a value, so the load failure
        // is recorded there and the test is stopped here, before the primitive is used with a null
        // feed.
        ASSERT_TRUE(m_feed) << "no sample feed";  // sampleFeed failed the test with the reason
        CounterSample sample;
        std::string error;
        ASSERT_TRUE(readCounterSample("../samples/counter", sample, error)) << error;
        m_primitive.openAccounts(sample);
        // The tests trade on this account. Its id is the one they ask the counter for, and data()
        // derives its lookup key from the object, so the fields are filled before any order is
        // made.
        m_account->m_nBrokerType = 2;
        m_account->m_strBrokerID = "sample_broker";
        m_account->m_strAccountId = "sample_account";
    }
    boost::shared_ptr<kdservice::COrderInfo> order(int op, int volume, double price, const std::string& code = "600000") {
        auto order = boost::make_shared<kdservice::COrderInfo>();
        order->m_accountInfo = m_account;
        // The market follows from the code: 600000 goes to SH and any other code to SZ, which is
        // how the case with 000002 is reported as 000002.SZ.
        order->m_strMarket = code == "600000" ? "SH" : "SZ";
        order->m_strCode = code;
        order->m_eOperationType = kdservice::EOperationType(op);
        order->m_nVolume = volume;
        order->m_dPrice = price;
        order->m_zuTag = boost::make_shared<kdservice::CZuOrderTag>();
        // Each order takes a fresh request id, even one that is built and not sent.
        order->m_zuTag->m_nRequestId = m_primitive.getRequestId(m_account);
        return order;
    }
    // Sends the order and waits for its one reply.
    std::pair<utils::KDError, boost::shared_ptr<kdservice::IData>> send(const boost::shared_ptr<kdservice::COrderInfo>& o) {
        // The callback writes into this local by reference, so send() must not return before
        // waitUntilReplied() has seen the reply through.
        std::vector<std::pair<utils::KDError, boost::shared_ptr<kdservice::IData>>> replies;
        m_primitive.order(m_account, o, [&](utils::KDError e, boost::shared_ptr<kdservice::IData> r) { replies.emplace_back(e, r); },
                          false, false);
        m_primitive.waitUntilReplied();
        EXPECT_EQ(1u, replies.size());
        // The count check above is not fatal, so a missing reply gives an empty pair here instead
        // of an index past the end.
        return replies.empty() ? std::make_pair(utils::KDError(), boost::shared_ptr<kdservice::IData>()) : replies[0];
    }
    boost::shared_ptr<kdservice::CAccountData> data() {
        // The key is computed on each call, so the lookup follows m_account when a derived fixture
        // changes its account id.
        return kdservice::DataCenter::instance()->checkAccount(m_account->getHashKey(0));
    }

    static std::shared_ptr<SampleQuoteFeed> sampleFeed() {
        std::string error;
        auto feed = SampleQuoteFeed::load("../samples", "SH", "600000", error);
        EXPECT_TRUE(feed) << error;
        return feed;
    }

    // Members are built in the order of declaration: the primitive takes the feed and the counter
    // in its constructor, so both must stand above it.
    std::shared_ptr<SampleQuoteFeed> m_feed = sampleFeed();
    std::shared_ptr<BrokerCounter> m_counter = std::make_shared<BrokerCounter>();
    HostPrimitive m_primitive{m_feed, m_counter};
    boost::shared_ptr<kdservice::CAccountInfo> m_account = boost::make_shared<kdservice::CAccountInfo>();
};

TEST_F(HostPrimitiveTest, TheCountersChecksAnswerWithTheirOwnIdsAndTexts) {
    const struct {
        int op;
        int volume;
        double price;
        const char* code;
        int id;
        const char* text;
    } cases[] = {
        {kdservice::OPT_BUY, 150, 10.35, "600000", COUNTER_BAD_VOLUME, "volume 150 is not whole lots of 100"},
        {kdservice::OPT_BUY, 0, 10.35, "600000", COUNTER_BAD_VOLUME, "volume must be greater than 0"},
        {kdservice::OPT_BUY, 100, 10.355, "600000", COUNTER_BAD_PRICE, "price 10.355 is not on the tick 0.01"},
        {kdservice::OPT_BUY, 100, 11.04, "600000", COUNTER_BAD_PRICE, "price 11.04 is above the upper limit 11.03"},
        {kdservice::OPT_SELL, 100, 9.02, "600000", COUNTER_BAD_PRICE, "price 9.02 is below the lower limit 9.03"},
        {kdservice::OPT_BUY, 100, 10, "000002", COUNTER_UNKNOWN_INSTRUMENT, "unknown instrument 000002.SZ"},
        {kdservice::OPT_BUY, 10000, 10.35, "600000", COUNTER_NO_FUNDS, "not enough funds"},
        {kdservice::OPT_SELL, 5001, 10.35, "600000", COUNTER_NO_POSITION, "not enough position"},
    };
    for (const auto& c : cases) {
        const auto reply = send(order(c.op, c.volume, c.price, c.code));
        EXPECT_EQ(utils::KDError(c.id, c.text), reply.first) << c.text;
        EXPECT_FALSE(reply.second);
    }
    // A refused order leaves no trace in the counter's list, so none of the eight cases can
    // influence the next one.
    EXPECT_TRUE(m_counter->orders("sample_account").empty());
}

TEST_F(HostPrimitiveTest, AnAcceptedOrderCarriesItsNumberAndFreezesWhatItNeedsInTheStore) {
    const auto sell = order(kdservice::OPT_SELL, 150, 10.35);  // sells need no whole lots
    const auto reply = send(sell);
    ASSERT_TRUE(reply.first.isSuccess()) << reply.first.errorMsg();
    // The order number is the hash of the order's key, written as a signed 64-bit decimal. The
    // send fills it into the caller's own tag, so later steps can match pushed records to this
    // order.
    EXPECT_EQ(std::to_string(int64_t(utils::hash(sell->getKey()))), sell->m_zuTag->m_strOrderNumber);
    const auto resp = boost::dynamic_pointer_cast<kdservice::OrderResp>(reply.second);
    ASSERT_TRUE(resp && resp->m_bSuccess);
    // Each test has its own counter, so the first accepted order gets number 1, as text in the
    // reply and as an integer in its single item.
    EXPECT_EQ("1", resp->m_strOrderRef);
    ASSERT_EQ(1u, resp->m_items.size());
    EXPECT_EQ(1, boost::dynamic_pointer_cast<kdservice::StockOrderResp>(resp->m_items[0])->m_nOrderID);
    boost::shared_ptr<kdservice::CPosition> position;
    ASSERT_TRUE(data()->getData(kdservice::CPosition::genKey(0, 0, "600000", m_account, 48), position));
    // Acceptance freezes shares without moving them: the holding stays at 5000 while the usable
    // part falls by 150 to 4850.
    EXPECT_EQ(5000, position->m_nVolume);
    EXPECT_EQ(4850, position->m_nCanUseVolume);

    EXPECT_TRUE(send(order(kdservice::OPT_BUY, 1000, 10.35)).first.isSuccess());
    // A buy freezes its full price: 1000 at 10.35 takes 10350, which leaves 89650 available. The
    // earlier sell has added nothing, since it has not been filled.
    EXPECT_DOUBLE_EQ(100000 - 10350, data()->getAccountDetail()->m_dAvailable);
}

TEST_F(HostPrimitiveTest, CancelsEndWorkingOrdersOnlyAndRequestIdsNeverRepeat) {
    const auto buy = order(kdservice::OPT_BUY, 100, 10.35);
    ASSERT_TRUE(send(buy).first.isSuccess());
    std::vector<utils::KDError> errors;
    // Waits after each cancel, so that errors[i] belongs to the i-th call and a cancel has taken
    // effect before the next one is sent.
    const auto cancel = [&](const boost::shared_ptr<kdservice::COrderInfo>& o) {
        m_primitive.cancel(m_account, o, [&](utils::KDError e, boost::shared_ptr<kdservice::IData>) { errors.push_back(e); },
                           false, false);
        m_primitive.waitUntilReplied();
    };
    cancel(buy);
    cancel(buy);
    cancel(order(kdservice::OPT_BUY, 100, 10.35));  // never placed
    // Fatal, because the lines below index into the vector.
    ASSERT_EQ(3u, errors.size());
    EXPECT_TRUE(errors[0].isSuccess());
    EXPECT_EQ(COUNTER_NO_WORKING_ORDER, errors[1].errorID());
    EXPECT_EQ(COUNTER_NO_WORKING_ORDER, errors[2].errorID());
    // A cancelled order stays in the counter's list with its new state; it is not removed.
    EXPECT_EQ(host::OrderState::Cancelled, m_counter->orders("sample_account")[0].state);
    // The buy had frozen 100 at 10.35, that is 1035. The cancel gives all of it back, and the two
    // refused cancels change nothing.
    EXPECT_DOUBLE_EQ(100000, data()->getAccountDetail()->m_dAvailable);

    const int first = m_primitive.getRequestId(m_account);
    // Two calls in a row differ by exactly one, so the ids within one primitive rise without gaps.
    EXPECT_EQ(first + 1, m_primitive.getRequestId(m_account));
}

TEST_F(HostPrimitiveTest, HeldAndScriptedRepliesComeWhenTheTestSays) {
    m_primitive.setReplyMode(HostPrimitive::ReplyMode::Held);
    // The scripted reply is used up by the next order, which then does not reach the counter. The
    // second order goes the normal way, so two replies are held but the counter knows one order.
    m_primitive.scriptNextReply(utils::KDError(7, "scripted"), nullptr);
    std::vector<utils::KDError> errors;
    const auto callback = [&](utils::KDError e, boost::shared_ptr<kdservice::IData>) { errors.push_back(e); };
    m_primitive.order(m_account, order(kdservice::OPT_BUY, 100, 10.35), callback, false, false);
    m_primitive.order(m_account, order(kdservice::OPT_BUY, 100, 10.35), callback, false, false);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(1u, m_counter->orders("sample_account").size()) << "the scripted reply stood for the counter";
    // Returns how many replies it let go. The callbacks have run by the time it returns, so the
    // test reads errors without a further wait.
    EXPECT_EQ(2u, m_primitive.releaseHeldReplies());
    ASSERT_EQ(2u, errors.size());
    // Held replies come out in the order of the requests: the scripted one first, then the
    // counter's acceptance.
    EXPECT_EQ(utils::KDError(7, "scripted"), errors[0]);
    EXPECT_TRUE(errors[1].isSuccess());
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// What one subscription received, from the primitive's thread.
class Received {
public:
    // The callback keeps a pointer to this object, so a Received must outlive the subscription it
    // is given to.
    kdservice::IDataCenter::DataCallback callback() {
        return [this](boost::shared_ptr<kdservice::IData> record) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records.push_back(record);
        };
    }
    // Returns a copy taken under the lock, so a test can walk it while further records arrive.
    std::vector<boost::shared_ptr<kdservice::IData>> records() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    template <class T>
    boost::shared_ptr<T> at(size_t index) const {
        const auto all = records();
        // Gives null both for an index past the end and for a record of another type, so one check
        // of the result covers both.
        return index < all.size() ? boost::dynamic_pointer_cast<T>(all[index]) : boost::shared_ptr<T>();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<boost::shared_ptr<kdservice::IData>> m_records;
};

// The sample counter with one more account, rich enough to buy more than a quote level offers.
class HostPrimitivePushes : public HostPrimitiveTest {
protected:
    void SetUp() override {
        // A fatal failure inside the base SetUp() leaves only that function; this macro makes it
        // end the set-up here as well.
        ASSERT_NO_FATAL_FAILURE(HostPrimitiveTest::SetUp());
        CounterSample sample;
        std::string error;
        ASSERT_TRUE(readCounterSample("../samples/counter", sample, error)) << error;
        // Copies the first sample account whole, so the new one differs just in its id and its
        // funds. With 2000000 it can pay for 100000 shares at 10.37, which cost 1037000.
        SampleCounterAccount rich = sample.accounts.front();
        rich.account.id = "rich_account";
        rich.account.funds = 2000000;
        sample.accounts.push_back(rich);
        m_primitive.openAccounts(sample);
        // Set before any order is sent, so that the accepted state, the first one the tests count,
        // is pushed too.
        m_primitive.setPushes(m_pushes);
        // Must precede the subscriptions, which take the key of the account as it is at that
        // moment.
        m_account->m_strAccountId = "rich_account";
        // The number selects the record type: 16202 brings order states, 16203 deals, 556 order
        // errors and 557 cancel errors.
        m_orders = m_pushes->subscribeAccount(m_account->getKey(), 16202, m_orderStates.callback());
        m_deals = m_pushes->subscribeAccount(m_account->getKey(), 16203, m_dealRecords.callback());
        m_errors = m_pushes->subscribeAccount(m_account->getKey(), 556, m_orderErrors.callback());
        m_cancels = m_pushes->subscribeAccount(m_account->getKey(), 557, m_cancelErrors.callback());
    }
    // Publishes the feed's next snapshot and waits for what it pushed.
    void nextQuote() {
        ASSERT_TRUE(m_feed->publishNext());
        // The feed has to finish delivering the snapshot first, as the delivery is what gives the
        // primitive fills to push. Waiting in the other order could return before those pushes
        // exist.
        m_feed->waitUntilIdle();
        m_primitive.waitUntilReplied();
    }
    int64_t numberOf(const boost::shared_ptr<kdservice::COrderInfo>& o) {
        return std::strtoll(o->m_zuTag->m_strOrderNumber.c_str(), nullptr, 10);
    }

    std::shared_ptr<DataPushes> m_pushes = std::make_shared<DataPushes>();
    // Declared above the handles, so the handles are destroyed first and no subscription is left
    // holding a destroyed receiver.
    Received m_orderStates, m_dealRecords, m_orderErrors, m_cancelErrors;
    DataPushes::Handle m_orders, m_deals, m_errors, m_cancels;
};

// A buy above what the best ask offers fills partly on the first snapshot (at 10.36, 717 lots) and
// wholly on the second (10.37): each fill is a deal record and a new order state in the store, and
// both are pushed after the accepted state, carrying the order's number.
TEST_F(HostPrimitivePushes, WorkingOrdersFillAgainstTheFeedPartlyThenWholly) {
    const auto buy = order(kdservice::OPT_BUY, 100000, 10.37);
    ASSERT_TRUE(send(buy).first.isSuccess());
    nextQuote();
    nextQuote();
    nextQuote();  // nothing left to fill

    const auto states = m_orderStates.records();
    ASSERT_EQ(3u, states.size());
    const struct {
        int status;
        int traded;
    } expected[] = {{50, 0}, {55, 71700}, {56, 100000}};
    for (size_t i = 0; i < 3; ++i) {
        const auto state = m_orderStates.at<kdservice::COrderDetailV2>(i);
        ASSERT_TRUE(state);
        EXPECT_EQ(expected[i].status, state->m_eOrderStatus) << i;
        EXPECT_EQ(expected[i].traded, state->m_nVolumeTraded) << i;
        EXPECT_EQ(numberOf(buy), state->m_taskTag->m_nOrderNumber);
    }
    // The amount adds up the real fill prices: 742812 for the first part and 293471 for the
    // second, 1036283 together.
    EXPECT_DOUBLE_EQ(71700 * 10.36 + 28300 * 10.37, m_orderStates.at<kdservice::COrderDetailV2>(2)->m_dTradeAmount);
    ASSERT_EQ(2u, m_dealRecords.records().size());
    EXPECT_EQ(71700, m_dealRecords.at<kdservice::CDealDetailV2>(0)->m_nVolume);
    EXPECT_DOUBLE_EQ(10.36, m_dealRecords.at<kdservice::CDealDetailV2>(0)->m_dPrice);
    EXPECT_EQ(28300, m_dealRecords.at<kdservice::CDealDetailV2>(1)->m_nVolume);
    EXPECT_EQ(numberOf(buy), m_dealRecords.at<kdservice::CDealDetailV2>(1)->m_taskTag->m_nOrderNumber);

    std::vector<boost::shared_ptr<kdservice::CDealDetailV2>> deals;
    data()->getDatas(deals);
    EXPECT_EQ(2u, deals.size());
    std::vector<boost::shared_ptr<kdservice::COrderDetailV2>> stored;
    data()->getDatas(stored);
    // Three states were pushed but one record is stored: later states take the place of earlier
    // ones for the same order.
    ASSERT_EQ(1u, stored.size());
    EXPECT_EQ(kdservice::ENTRUST_STATUS_SUCCEEDED, stored[0]->m_eOrderStatus);
    // The order froze 1037000 at its limit of 10.37 and cost 1036283. The 717 saved on the cheaper
    // first part is available again, which leaves 963717.
    EXPECT_DOUBLE_EQ(2000000 - 71700 * 10.36 - 28300 * 10.37, data()->getAccountDetail()->m_dAvailable);
    EXPECT_NE(stored[0], m_orderStates.records().back()) << "pushes are copies";
}

// Refusals are pushed as errors carrying the order's tag; a cancel of a partly filled order
// leaves it partly cancelled (53).
TEST_F(HostPrimitivePushes, RefusalsAndCancelsArePushed) {
    // 300000 shares at 10.37 need 3111000, more than the account's 2000000, so this order is
    // refused while the next one fits.
    const auto tooBig = order(kdservice::OPT_BUY, 300000, 10.37);
    EXPECT_EQ(COUNTER_NO_FUNDS, send(tooBig).first.errorID());
    const auto buy = order(kdservice::OPT_BUY, 100000, 10.37);
    ASSERT_TRUE(send(buy).first.isSuccess());
    nextQuote();
    std::vector<utils::KDError> replies;
    const auto collect = [&](utils::KDError e, boost::shared_ptr<kdservice::IData>) { replies.push_back(e); };
    m_primitive.cancel(m_account, buy, collect, false, false);
    // Sent without waiting in between: the two are answered in order, so the second finds the
    // order already ended.
    m_primitive.cancel(m_account, buy, collect, false, false);
    m_primitive.waitUntilReplied();
    ASSERT_EQ(2u, replies.size());
    EXPECT_TRUE(replies[0].isSuccess());
    EXPECT_EQ(COUNTER_NO_WORKING_ORDER, replies[1].errorID());

    const auto refused = m_orderErrors.at<kdservice::COrderError>(0);
    ASSERT_TRUE(refused);
    EXPECT_EQ(COUNTER_NO_FUNDS, refused->m_nErrorId);
    EXPECT_EQ("not enough funds", refused->m_strErrorMsg);
    EXPECT_EQ(tooBig->m_zuTag->m_strOrderNumber, refused->m_zuTag->m_strOrderNumber);
    const auto cancelRefused = m_cancelErrors.at<kdservice::CCancelError>(0);
    ASSERT_TRUE(cancelRefused);
    EXPECT_EQ(COUNTER_NO_WORKING_ORDER, cancelRefused->m_nErrorId);
    EXPECT_EQ(buy->m_zuTag->m_strOrderNumber, cancelRefused->m_zuTag->m_strOrderNumber);
    ASSERT_TRUE(cancelRefused->m_order) << "the refused order travels with the error";
    EXPECT_EQ(buy->getKey(), cancelRefused->m_order->getKey());
    EXPECT_NE(buy.get(), cancelRefused->m_order.get()) << "as a copy";
    // If nothing was pushed, the index wraps to a huge value and at() answers null.
    const auto last = m_orderStates.at<kdservice::COrderDetailV2>(m_orderStates.records().size() - 1);
    EXPECT_EQ(kdservice::ENTRUST_STATUS_53, last->m_eOrderStatus);
    EXPECT_EQ(71700, last->m_nVolumeTraded);
    // The filled part costs 742812; the money frozen for the 28300 unfilled shares is released,
    // which leaves 1257188.
    EXPECT_DOUBLE_EQ(2000000 - 71700 * 10.36, data()->getAccountDetail()->m_dAvailable);
}

// Exchange statuses reach the subscribers of every account and the data of each opened account.
TEST_F(HostPrimitivePushes, ExchangeStatusesArePushedForEveryAccount) {
    // Declared before the handles, so both receivers outlive their subscriptions.
    Received all, mine;
    const auto forAll = m_pushes->subscribe(570, all.callback());
    const auto forMine = m_pushes->subscribeAccount(m_account->getKey(), 570, mine.callback());
    auto status = boost::make_shared<kdservice::CExchangeStatus>();
    status->m_strExchangeId = "SH";
    status->m_nInstrumentStatus = 50;
    m_primitive.publishExchangeStatus(status);
    m_primitive.waitUntilReplied();
    ASSERT_EQ(1u, all.records().size());
    EXPECT_EQ(50, all.at<kdservice::CExchangeStatus>(0)->m_nInstrumentStatus);
    EXPECT_EQ(1u, mine.records().size()) << "a status concerns every account: it reaches their subscribers too";
    boost::shared_ptr<kdservice::CExchangeStatus> filed;
    // The status names just the exchange, yet it is found when asked for with an instrument code
    // of that exchange.
    kdservice::DataCenter::instance()->getExchangeStatus(m_account->getKey(), "SH", "600000", filed);
    ASSERT_TRUE(filed);
    EXPECT_EQ(50, filed->m_nInstrumentStatus);
}

// A subscription ends with its last handle; one for an account sees that account's pushes only.
TEST(DataPushesTest, HandlesEndSubscriptionsAndAccountsFilter) {
    const auto pushes = std::make_shared<DataPushes>();
    Received all, first, second;
    auto forAll = pushes->subscribe(556, all.callback());
    const auto forFirst = pushes->subscribeAccount("first", 556, first.callback());
    // Subscribed to the matching account but to another record type, so the order errors pushed
    // below must not arrive here.
    const auto forSecond = pushes->subscribeAccount("second", 557, second.callback());
    EXPECT_FALSE(pushes->subscribeAccount("", 556, first.callback())) << "no account has the empty key";
    pushes->push("first", boost::make_shared<kdservice::COrderError>());
    pushes->push("second", boost::make_shared<kdservice::COrderError>());
    // A record with no account key reaches the subscriber to all accounts and nobody else, which
    // makes three for it and leaves one for the first account.
    pushes->push("", boost::make_shared<kdservice::COrderError>());
    EXPECT_EQ(3u, all.records().size());
    EXPECT_EQ(1u, first.records().size());
    EXPECT_TRUE(second.records().empty());
    // Dropping the handle ends the subscription at once: the next push raises the count of the
    // first account to two, while this one stays at three.
    forAll.reset();
    pushes->push("first", boost::make_shared<kdservice::COrderError>());
    EXPECT_EQ(3u, all.records().size());
    EXPECT_EQ(2u, first.records().size());
}

}  // namespace
}  // namespace host
