/*
 * Checks the free functions that turn a market's circuit-breaker status and an account's exchange
 * records into a flag, a status text and a time offset, and a formatter of seconds as clock time.
 * The tests feed two inputs, the host's status per market and the account's records put by
 * putStatus, and then ask the functions. Both inputs outlast a single query, so a test that goes
 * through several situations has to overwrite or drop what the step before it left. The formatter
 * test stands apart and needs no fixture.
 */
#include "taskfunc/TaskFunc.h"

#include "AccountStatusFixture.h"
#include "RecordingTaskCenter.h"

#include "HostServices.h"
#include "recordhub/DataCenter.h"

#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

namespace kdservice {
namespace {

// 600000 an A share, 510050 a fund, 519001 a fund of an excepted type, 688001 of type 100070.
const char* const kClassifier =
    "market SH 0\nmarket SZ 1\nmarket IF 2\nmarket CFFEX 2\n"
    "stock 100001 SH 600###\nstock 100001 SZ 000###\n"
    "stock 100004 SH 51####\nstock 158 SH 519###\n"
    "stock 100070 SH 688###\n";

// The classifier above over the account fixture.
class TaskFunc : public AccountStatusFixture {
protected:
    // A fatal assertion in the base set-up returns only from the base function; the wrapper makes
    // this one return too, so the table is not set over a half-built fixture.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AccountStatusFixture::SetUp());
        setClassifierTable(kClassifier);
    }
};

// The breaker is asked first: where it applies, status 5 gives 2 on SH and 0 on the financial
// futures market. Otherwise the record's character decides: '1' gives 0, '3' gives 3, '4' and '5'
// give 1, and no record reads as continuous trading with 3. An unknown '?' depends on the
// instrument's type: 1 for 600001, but 3 for 688001.
TEST_F(TaskFunc, CircuitBreakerOrExchangeRecordDecidesTheFlagAndTheText) {
    const struct {
        const char* market;
        const char* code;
        int marketStatus;
        std::optional<int> record;  // the exchange status of the account's record for the instrument
        int flag;
        const char* text;
    } cases[] = {
        // Halted to the close: cancels only on SH, nothing on the financial futures market.
        {"SH", "600000", 5, std::nullopt, 2, "熔断至收盘"},
        {"SH", "600000", 5, '1', 2, "熔断至收盘"},
        {"SH", "510050", 5, std::nullopt, 2, "熔断至收盘"},
        {"CFFEX", "IF2506", 5, std::nullopt, 0, "熔断至收盘"},
        {"IF", "IM2506", 5, std::nullopt, 0, "熔断至收盘"},
        // A breaker in force stops the financial futures only; on SH the record decides.
        {"CFFEX", "IF2506", 4, '2', 0, "熔断"},
        {"SH", "600000", 4, std::nullopt, 3, "连续交易"},
        {"SH", "600000", 4, '4', 1, "集合竞价价格平衡"},
        // Not circuit-breaker instruments: an excepted fund, a one-character code, an option code.
        {"SH", "519001", 5, std::nullopt, 3, "连续交易"},
        {"CFFEX", "I", 5, std::nullopt, 3, "连续交易"},
        {"CFFEX", "IO2506", 4, std::nullopt, 3, "连续交易"},
        // Status 5 outside SH and the futures market, and a market name that is not "SH" exactly.
        {"SZ", "000001", 5, '5', 1, "集合竞价撮合"},
        {"sh", "600000", 5, std::nullopt, 3, "连续交易"},
        // The exchange statuses without a breaker.
        {"SH", "600000", 0, '3', 3, "集合竞价报单"},
        {"SH", "600000", 0, '1', 0, "非交易"},
        {"SZ", "000001", 0, '?', 1, "未知"},
        {"SH", "688001", 0, '?', 3, "未知"},
        {"SH", "600001", 0, '?', 1, "未知"},
    };
    // Removing and adding the account again drops the records of earlier rows. Without it the '1'
    // put for SH 600000 by the second row would still be there for the row with status 4 and no
    // record, which would then give 0 instead of 3.
    for (const auto& c : cases) {
        DataCenter::instance()->removeAccount(m_account->getHashKey(0));
        m_data = DataCenter::instance()->addAccount(m_account);
        if (c.record) putStatus(c.market, c.code, *c.record);
        m_host->setMarketTradeStatus(c.market, c.marketStatus);
        const std::string where = std::string(c.market) + " " + c.code + " " + std::to_string(c.marketStatus);
        EXPECT_EQ(c.flag, getAccountMarketTradeStatus(m_account, c.market, c.code, OPT_BUY)) << where;
        EXPECT_EQ(c.text, getAccountMarketTradeStatusString(m_account, c.market, c.code)) << where;
    }
}

// An empty list puts no limit on the record, so '3' gives a buy its usual 3. A list that names
// only the sale gives a buy 0, not the 3 of an account without a record.
TEST_F(TaskFunc, ARecordAppliesOnlyToTheOperationsItNames) {
    const struct {
        std::vector<int> operations;
        int flag;
    } cases[] = {{{}, 3}, {{OPT_SELL}, 0}, {{OPT_SELL, OPT_BUY}, 3}};
    // The rows share one account and instrument, so each putStatus has to replace the record of
    // the row before.
    for (const auto& c : cases) {
        putStatus("SH", "600000", '3', c.operations);
        EXPECT_EQ(c.flag, getAccountMarketTradeStatus(m_account, "SH", "600000", OPT_BUY)) << c.operations.size();
        // The text does not look at the operations.
        EXPECT_EQ("集合竞价报单", getAccountMarketTradeStatusString(m_account, "SH", "600000"));
    }
}

TEST_F(TaskFunc, TheInstrumentRecordGoesBeforeTheMarketRecord) {
    // An empty code makes this the record of the whole market, used for instruments that have none
    // of their own.
    putStatus("SH", "", '1');
    EXPECT_EQ(0, getAccountMarketTradeStatus(m_account, "SH", "600000", OPT_BUY));
    putStatus("SH", "600000", '2');
    EXPECT_EQ(3, getAccountMarketTradeStatus(m_account, "SH", "600000", OPT_BUY));
    // 600001 has no record of its own and still gets the market's '1', hence 0.
    EXPECT_EQ(0, getAccountMarketTradeStatus(m_account, "SH", "600001", OPT_BUY));
    // An account the data centre does not know has no record: '2'.
    auto other = boost::make_shared<CAccountInfo>(*m_account);
    // Only the account id differs from the known account, so the lookup misses on the id alone.
    other->m_strAccountId = "A2";
    EXPECT_EQ(3, getAccountMarketTradeStatus(other, "SH", "600000", OPT_BUY));
    EXPECT_FALSE(getAccountExchangeStatus(other, "SH", "600000"));
    // A null account is a valid argument here and counts as having no record.
    EXPECT_FALSE(getAccountExchangeStatus(nullptr, "SH", "600000"));
}

TEST_F(TaskFunc, LogLinesTellHowTheFlagWasFoundOnlyWhenAsked) {
    utils::ScopedLogCapture capture(g_KDStdLogger);
    m_host->setMarketTradeStatus("SH", 4);
    putStatus("SH", "600000", '4', {OPT_BUY});
    EXPECT_EQ(1, getAccountMarketTradeStatusWithLog(m_account, "SH", "600000", true, OPT_BUY));
    m_host->setMarketTradeStatus("SH", 5);
    EXPECT_EQ(2, getAccountMarketTradeStatusWithLog(m_account, "SH", "600000", true, OPT_BUY));
    std::vector<std::string> texts;
    for (const auto& line : capture.lines()) {
        EXPECT_EQ(utils::LOG_INFO, line.level) << line.text;
        texts.push_back(line.text);
    }
    // 52 is the character code of '4'. The first query writes two lines because it goes on to the
    // record; at status 5 the breaker settles the flag, so its single line carries no exchange
    // status.
    EXPECT_EQ((std::vector<std::string>{
                  "[taskfunc] op = 18 ,status = SH 09:30:00 52.",
                  "[taskfunc][account|2_1_B_A1] [SH600000] status = 4, circuit = true, affected = false, "
                  "exchange_status = 52, v = 1.",
                  "[taskfunc][account|2_1_B_A1] [SH600000] status = 5, circuit = true, affected = true, v = 2.",
              }),
              texts);
    // Clearing leaves the last check with only the lines of the two calls below: one passes false,
    // the other has no switch for logging.
    capture.clear();
    EXPECT_EQ(2, getAccountMarketTradeStatusWithLog(m_account, "SH", "600000", false, OPT_BUY));
    m_host->setMarketTradeStatus("SH", 0);
    EXPECT_EQ(1, getAccountMarketTradeStatus(m_account, "SH", "600000", OPT_BUY));
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(TaskFunc, TimeDeltaComesFromTheMarketRecord) {
    EXPECT_EQ(0, getAccountExchangeTimeDelta(m_account, "SH"));
    // This offset belongs to the instrument, so the market's stays 0; were it counted, the next
    // line would see 7.
    putStatus("SH", "600000", '2', {}, 7);
    EXPECT_EQ(0, getAccountExchangeTimeDelta(m_account, "SH"));
    putStatus("SH", "", '2', {}, -3);
    EXPECT_EQ(-3, getAccountExchangeTimeDelta(m_account, "SH"));
    EXPECT_EQ(0, getAccountExchangeTimeDelta(m_account, "SZ"));
    // Without its account the market record is out of reach, and the offset falls back from -3 to
    // 0.
    DataCenter::instance()->removeAccount(m_account->getHashKey(0));
    EXPECT_EQ(0, getAccountExchangeTimeDelta(m_account, "SH"));
}

TEST_F(TaskFunc, ExchangeCheckFollowsTheTaskCentre) {
    EXPECT_FALSE(isCheckExchange());
    auto taskCenter = boost::make_shared<RecordingTaskCenter>();
    TraderCenter::instance()->setTaskCenter(taskCenter);
    // A new task centre has the check off, so wiring one in does not change the answer by itself.
    EXPECT_FALSE(isCheckExchange());
    taskCenter->setCheckExchange(true);
    EXPECT_TRUE(isCheckExchange());
}

TEST_F(TaskFunc, WithoutADataCentreNothingIsKnownAndTheFaultIsLogged) {
    TraderCenter::instance()->setDataCenter(nullptr);
    utils::ScopedLogCapture capture(g_KDStdLogger);
    // The results, 3 and 0, are those of an account without records; only the logged line tells
    // the two situations apart.
    EXPECT_EQ(3, getAccountMarketTradeStatus(m_account, "SH", "600000", OPT_BUY));
    EXPECT_EQ(0, getAccountExchangeTimeDelta(m_account, "SH"));
    EXPECT_FALSE(capture.matching("[taskfunc] the locator holds no data centre").empty());
}

TEST(SecondToString, ClockTimeInUtc8WhateverTheMachineZone) {
    const char* saved = std::getenv("TZ");
    // The text is copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string previous = saved ? saved : "";
    // New York is behind UTC, so a formatter that used the local zone would give 19:00:00 for 0
    // instead of 08:00:00. The C library reads the new zone at tzset.
    setenv("TZ", "America/New_York", 1);
    tzset();
    // 57600 is 16:00 in UTC, and eight hours more wrap to 00:00:00. INT_MAX is 03:14:07 in UTC and
    // gives 11:14:07, though adding 28800 to it would overflow an int. Negative seconds count back
    // from midnight: -1 is 23:59:59 in UTC, hence 07:59:59.
    const struct {
        int seconds;
        const char* text;
    } cases[] = {
        {0, "08:00:00"},         {3600, "09:00:00"},       {57600, "00:00:00"}, {86399, "07:59:59"},
        {INT_MAX, "11:14:07"},   {INT_MIN, "04:45:52"},    {-1, "07:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, secondToString(c.seconds)) << c.seconds;
    // An unset TZ means the system's zone while an empty one does not, so a variable that was
    // missing is removed again and not set to empty text.
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace kdservice
