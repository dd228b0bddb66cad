/*
 * Checks the account table and the records, limits and closable volumes kept under it, going
 * through the real DataCenter singleton. That singleton outlives each test, so the tests share it
 * and the fixture removes the account afterwards. Most tests add the account, file hand-made
 * records and compare what the lookups return. Instruments come from the fixture's own store.
 */
#include "recordhub/DataCenter.h"

#include "InstrumentFixture.h"

#include "corerecs/TradePushes.h"
#include "dealrecs/Positions.h"

#include "utils/Hash.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cfloat>

namespace kdservice {
namespace {

// Two calls with the same id give separate objects with the same key, which the test of a repeated
// add relies on.
boost::shared_ptr<CAccountInfo> account(const std::string& id) {
    auto record = boost::make_shared<CAccountInfo>();
    record->m_nBrokerType = 2;
    record->m_strAccountId = id;
    return record;
}

// An empty code makes the market's own record, the one getExchangeStatus falls back to.
boost::shared_ptr<CExchangeStatus> status(const std::string& market, const std::string& code, int value) {
    auto record = boost::make_shared<CExchangeStatus>();
    record->m_strExchangeId = market;
    record->m_strInstrumentId = code;
    record->m_nInstrumentStatus = value;
    return record;
}

class AccountData : public InstrumentFixture {
protected:
    void TearDown() override {
        // Without this the next test would find the account and its records already there. For a
        // test that never added the account, the erase finds nothing and does no harm.
        DataCenter::instance()->removeAccount(m_account->getHashKey(0));
        InstrumentFixture::TearDown();
    }
    // GoogleTest builds a new fixture object for each test, so each gets its own account record,
    // with the same key every time.
    boost::shared_ptr<CAccountInfo> m_account = account("A1");
};

TEST_F(AccountData, AccountsAreFoundByTheHashOfTheirKey) {
    const auto center = DataCenter::instance();
    // Holds only if no earlier test left the account behind.
    EXPECT_FALSE(center->checkAccount(m_account->getHashKey(0)));
    const auto data = center->addAccount(m_account);
    ASSERT_TRUE(data);
    EXPECT_EQ(data, center->addAccount(account("A1")));  // the same key: the same data
    EXPECT_EQ(data, center->checkAccount(utils::hash(m_account->getKey())));
    // The second add passed another object with the same key, so this also shows that the first
    // account record is the one kept.
    EXPECT_EQ(m_account, data->getAccountInfo());
    EXPECT_FALSE(center->addAccount(nullptr));
    // The account exists here but has no detail yet; the null result is the same as for an unknown
    // account.
    EXPECT_FALSE(center->getAccountDetail(m_account->getKey()));
    auto detail = boost::make_shared<CAccountDetailV2>();
    data->setAccountDetail(detail);
    EXPECT_EQ(detail, center->getAccountDetail(m_account->getKey()));
    center->removeAccount(m_account->getHashKey(0));
    EXPECT_FALSE(center->checkAccount(m_account->getHashKey(0)));
}

TEST_F(AccountData, RecordsAreFiledByFamilyAndKey) {
    const auto data = DataCenter::instance()->addAccount(m_account);
    data->putData(status("SH", "", '2'));
    data->putData(status("SH", "", '1'));  // replaces the first
    data->putData(nullptr);
    boost::shared_ptr<CExchangeStatus> found;
    ASSERT_TRUE(data->getData(CExchangeStatus::genKey("SH", "", ""), found));
    EXPECT_EQ('1', found->m_nInstrumentStatus);
    // found still points to the "SH" record at this point, so the next check proves that a failed
    // lookup clears it.
    EXPECT_FALSE(data->getData(CExchangeStatus::genKey("SZ", "", ""), found));
    EXPECT_FALSE(found);

    // Order states of both kinds share their family; getDatas gives those of the type asked.
    auto order = boost::make_shared<COrderDetailV2>();
    // The two orders get different ids so that the second does not replace the first under a
    // shared key.
    order->m_strOrderSysID = "1";
    auto futuresOrder = boost::make_shared<CFtOrderDetail>();
    futuresOrder->m_strOrderSysID = "2";
    data->putData(order);
    data->putData(futuresOrder);
    std::vector<boost::shared_ptr<COrderDetailV2>> orders;
    data->getDatas(orders);
    // The futures order counts here too, because it can be handed out as a COrderDetailV2; the
    // reverse does not hold, so the futures list below has one entry.
    EXPECT_EQ(2u, orders.size());
    std::vector<boost::shared_ptr<CFtOrderDetail>> futuresOrders;
    data->getDatas(futuresOrders);
    ASSERT_EQ(1u, futuresOrders.size());
    EXPECT_EQ(futuresOrder, futuresOrders[0]);
    boost::shared_ptr<CFtOrderDetail> typed;
    EXPECT_FALSE(data->getData(order->getKey(), typed));  // a record of another type is not handed out
}

TEST_F(AccountData, InstrumentRecordBeforeMarketRecord) {
    const auto center = DataCenter::instance();
    // Starts with a record in hand, so the first check fails if the call leaves the caller's
    // pointer alone when the account is unknown.
    boost::shared_ptr<CExchangeStatus> found = status("X", "", 0);
    center->getExchangeStatus(m_account->getKey(), "SH", "600000", found);
    EXPECT_FALSE(found);  // unknown account
    const auto data = center->addAccount(m_account);
    // Only the market's record is filed, so the lookup for 600000 has to fall back to it.
    data->putData(status("SH", "", '1'));
    center->getExchangeStatus(m_account->getKey(), "SH", "600000", found);
    ASSERT_TRUE(found);
    EXPECT_EQ('1', found->m_nInstrumentStatus);
    // The market's record stays in place; the result changes to '3' only because the instrument's
    // own record is tried first.
    data->putData(status("SH", "600000", '3'));
    center->getExchangeStatus(m_account->getKey(), "SH", "600000", found);
    EXPECT_EQ('3', found->m_nInstrumentStatus);
}

TEST_F(AccountData, DataLookupOfAnUnknownAccountWarns) {
    // Has to be in place before the lookup, or the warning would not be captured.
    utils::ScopedLogCapture capture(g_KDStdLogger);
    boost::shared_ptr<CPosition> position;
    // The account is not added in this test, so the lookup ends there and the key "P" need not
    // name a real position.
    EXPECT_FALSE(DataCenter::instance()->getData(m_account->getKey(), "P", position));
    const auto lines = capture.matching("[datacenter] get data failed, [" + m_account->getKey() + "] not in datacenter");
    // Exactly one line is expected, so a warning logged twice fails as well.
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(utils::LOG_WARN, lines[0].level);
}

TEST_F(AccountData, OneOrderTakesAtMostTheInstrumentsMaximum) {
    const auto data = DataCenter::instance()->addAccount(m_account);
    auto instrument = std::make_shared<CInstrumentDetail>();
    instrument->MaxLimitOrderVolume = 1000000;
    // The store keeps this pointer, so the change of the maximum further down takes effect without
    // another put.
    instruments().put("SH", "600000", instrument);
    // The rows cover a volume above the maximum, one below it, zero and negative volumes, which
    // give 0, and a code without an instrument.
    const struct {
        const char* code;
        int volume;
        double expected;
    } cases[] = {
        {"600000", 3000000, 1000000}, {"600000", 500, 500}, {"600000", 0, 0}, {"600000", -5, 0},
        {"600001", 3000000, 3000000},  // no instrument: no cap
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, data->getSingleOpVolume("SH", c.code, OPT_BUY, 0, 10.0, c.volume, PRTP_FIX, 0))
            << c.code << " " << c.volume;
    // A maximum of 0 has to lift the cap; taken literally it would allow no volume at all.
    instrument->MaxLimitOrderVolume = 0;  // not set
    EXPECT_EQ(3000000, data->getSingleOpVolume("SH", "600000", OPT_BUY, 0, 10.0, 3000000, PRTP_FIX, 0));
}

// Futures positions of cu2603 on SF (market 3, today's and older positions apart) and m2605 on
// DF (market 4): a close takes at most the closable volume of its side, split by today's part
// where the market keeps the two apart.
TEST_F(AccountData, ACloseTakesAtMostTheClosablePartOfItsPosition) {
    const auto data = DataCenter::instance()->addAccount(m_account);
    // Files one position. The market type, code, account key and side must match what
    // getOrderableVolume builds its lookup key from, or the position would not be found and each
    // close would give 0.
    const auto file = [&](int marketType, const std::string& code, int side, int64_t canUse, int64_t canUseToday) {
        auto position = boost::make_shared<CPosition>();
        position->m_nMarketType = marketType;
        position->m_strCode = code;
        position->m_strAccountKey = m_account->getKey();
        position->m_nSide = side;
        // The total is kept 5 above the closable volume, so code that used the total by mistake
        // would give 105 instead of 100 and fail.
        position->m_nVolume = canUse + 5;  // what working closes hold back is not closable
        position->m_nCanUseVolume = canUse;
        position->m_nCanUseTodayVolume = canUseToday;
        data->putData(position);
    };
    file(3, "cu2603", '0', 100, 30);  // long: 30 of today, 70 older
    // Today's part is cut to the 20 that are closable, which leaves 0 for the history close;
    // without the cut that would be -10.
    file(3, "cu2605", '0', 20, 30);   // long: today's part above what is closable
    // A negative closable volume has to come out as 0 for both closes.
    file(3, "cu2607", '0', -5, 0);
    // All 80 are of today, so splitting them would leave 0 for a history close; the expected 80
    // shows that this market does not split.
    file(4, "m2605", '1', 80, 80);    // short
    // The rows for cu2603 shorts and m2605 longs ask for the side that was not filed, which proves
    // that the side is part of the lookup.
    const struct {
        const char* market;
        const char* code;
        EOperationType operation;
        double expected;
    } cases[] = {
        {"SF", "cu2603", OPT_CLOSE_LONG_TODAY, 30},    {"SF", "cu2603", OPT_CLOSE_LONG_HISTORY, 70},
        {"SF", "cu2603", OPT_CLOSE_SHORT_TODAY, 0},    {"SF", "cu2603", OPT_CLOSE_SHORT_HISTORY, 0},
        {"SF", "cu2605", OPT_CLOSE_LONG_TODAY, 20},    {"SF", "cu2605", OPT_CLOSE_LONG_HISTORY, 0},
        {"SF", "cu2607", OPT_CLOSE_LONG_TODAY, 0},     {"SF", "cu2607", OPT_CLOSE_LONG_HISTORY, 0},
        {"SF", "cu2609", OPT_CLOSE_LONG_TODAY, 0},     // no position
        // Elsewhere a close takes the whole closable volume, whichever flag it carries.
        {"DF", "m2605", OPT_CLOSE_SHORT_TODAY, 80},    {"DF", "m2605", OPT_CLOSE_SHORT_HISTORY, 80},
        {"DF", "m2605", OPT_CLOSE_LONG_TODAY, 0},
        // Not a close of a futures position: no bound.
        {"SF", "cu2603", OPT_OPEN_LONG, DBL_MAX},      {"SF", "cu2603", OPT_CLOSE_LONG_TODAY_FIRST, DBL_MAX},
        {"SH", "600000", OPT_BUY, DBL_MAX},
    };
    // The streamed text names the failing row, since all rows share one line of code.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, data->getOrderableVolume(c.market, c.code, c.operation))
            << c.market << " " << c.code << " operation " << c.operation;
}

}  // namespace
}  // namespace kdservice
