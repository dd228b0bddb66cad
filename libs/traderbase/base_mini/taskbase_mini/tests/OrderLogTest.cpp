/*
 * Checks the stale-quote warnings and the exact log lines of logOrderInfo and
 * logAndDealWithPriceTime. Each pass fixes the host time with a ScopedTestClock, builds a quote
 * with its own time of day and calls the function, so the age is fully determined by the row. The
 * first test compares the returned text; the other two capture g_KDStdLogger and compare the
 * single line written. The clock has to be in place before the call, and the UTF-8 character type
 * set by the fixture matters for the Chinese text.
 */
#include "OrderFunctionFixture.h"

#include "CommonTradeFuncTestAccess.h"

#include "logprint/LogPrint.h"
#include "utils/Clock.h"
#include "utils/DateTime.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace kdservice {
namespace {

using Access = CCommonTradeFuncTestAccess;

// The time is the clock reading packed into one number: 93000 is 09:30:00 and 20 is 00:00:20. Zero
// means that the quote carries no time.
boost::shared_ptr<CPriceData> quoteAt(int time) {
    auto quote = boost::make_shared<CPriceData>();
    quote->m_strMarket = "SH";
    quote->m_strCode = "600000";
    quote->m_nTime = time;
    return quote;
}

// The test clock takes milliseconds, while the date helper gives seconds.
int64_t epochMs(int date, int time) { return utils::d8_datetimeToSecond(date, time) * 1000; }

using OrderLog = OrderFunctionFixture;

// The age is the host time (plus the account's exchange offset, for the order log) less the
// quote's time of day; the two warn from 30 and from 31 seconds on.
TEST_F(OrderLog, StaleQuotesAreWarnedOfInTheReturnedText) {
    // At 00:00:20 a quote of 23:59:50 would lie in the future, so a day is taken off and the age
    // is 30 seconds. With the offset row the order log sees 15 + 20 = 35 seconds and warns, while
    // the broker routine sees 15 and stays silent.
    const struct {
        int priceType;
        int quoteTime;
        int nowDate;
        int nowTime;
        int exchangeOffset;
        const char* orderInfoSuffix;
        const char* brokerRoutineSuffix;
    } cases[] = {
        {5, 93000, 20260302, 93045, 0, " 报价行情已45秒未更新!", " 但报价所用行情已45秒未更新!"},
        {5, 93000, 20260302, 93030, 0, " 报价行情已30秒未更新!", ""},
        {3, 93000, 20260302, 93031, 0, " 报价行情已31秒未更新!", " 但报价所用行情已31秒未更新!"},
        {5, 93000, 20260302, 93029, 0, "", ""},
        // Read just after midnight: the quote is of the evening before.
        {5, 235950, 20260303, 20, 0, " 报价行情已30秒未更新!", ""},
        // The exchange clock runs 20 seconds ahead of the host's for this account.
        {5, 93000, 20260302, 93015, 20, " 报价行情已35秒未更新!", ""},
        {35, 93000, 20260302, 93100, 0, " 报价行情已60秒未更新!", " 但报价所用行情已60秒未更新!"},
        // Not priced from a quote, or a quote without its time: never aged.
        {11, 93000, 20260302, 93045, 0, "", ""},
        {12, 93000, 20260302, 93045, 0, "", ""},
        {5, 0, 20260302, 93045, 0, "", ""},
    };
    for (const auto& c : cases) {
        utils::ScopedTestClock clock(epochMs(c.nowDate, c.nowTime));
        // Filed anew on each pass, so the 20-second offset of one row does not carry over into the
        // next.
        putStatus("SH", "", '2', {}, c.exchangeOffset);
        const auto p = param("SH", "600000", 18, 100, c.priceType);
        const auto o = order(10.35, 100);
        // The text passed in comes back with the warning appended, or unchanged when there is
        // none. A null task is accepted by both functions.
        EXPECT_EQ(std::string("status") + c.orderInfoSuffix, Access::logOrderInfo(p, quoteAt(c.quoteTime), o, nullptr, "status"))
            << c.priceType << " " << c.quoteTime << " at " << c.nowTime;
        EXPECT_EQ(std::string("status") + c.brokerRoutineSuffix,
                  logAndDealWithPriceTime(p, quoteAt(c.quoteTime), o, nullptr, "status"))
            << c.priceType << " " << c.quoteTime << " at " << c.nowTime;
    }
}

TEST_F(OrderLog, OrderLogLinesOfEachKind) {
    utils::ScopedTestClock clock(epochMs(20260302, 93045));
    const auto running = task();
    const auto o = order(10.35, 300);
    const std::string tag = paramLogTag(param("SH", "600000", 18, 100, 5));
    const std::string taskTag = running->logTag();
    // This prefix holds the tag of a price type 5 parameter, so the row with price type 11 has to
    // build its own.
    const std::string name = "[kdservice::CCommonTradeFunc::logOrderInfo] " + taskTag + " order log, " + tag;
    // The line ends with the quote's time and its age, 45 seconds. Without a quote time it ends in
    // 0 and has no age; a price not taken from a quote has neither. Without a task the tag is
    // empty, which leaves two spaces in a row.
    const struct {
        int priceType;
        int quoteTime;
        bool withTask;
        std::string line;
    } cases[] = {
        {5, 93000, true, name + " 10.35 300 93000 45"},
        {5, 0, true, name + " 10.35 300 0"},
        {11, 93000, true, "[kdservice::CCommonTradeFunc::logOrderInfo] " + taskTag + " order log, " +
                              paramLogTag(param("SH", "600000", 18, 100, 11)) + " 10.35 300"},
        {5, 93000, false, "[kdservice::CCommonTradeFunc::logOrderInfo]  order log, " + tag + " 10.35 300 93000 45"},
    };
    for (const auto& c : cases) {
        // Opened inside the loop so that each capture holds the line of its own call only.
        utils::ScopedLogCapture log(g_KDStdLogger);
        Access::logOrderInfo(param("SH", "600000", 18, 100, c.priceType), quoteAt(c.quoteTime), o,
                             c.withTask ? running : nullptr, "");
        const auto lines = log.lines();
        // Fatal on purpose, since lines[0] is read next.
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(c.line, lines[0].text);
        EXPECT_EQ(utils::LOG_INFO, lines[0].level);
    }
}

TEST_F(OrderLog, BrokerRoutineLinesShowEveryPartOfTheAge) {
    const auto running = task();
    const auto o = order(10.35, 300);
    const std::string key = LOGPRINT::accountLogKey(m_account);
    const std::string head = "[kdservice::logAndDealWithPriceTime] " + running->logTag() + " ";
    const std::string tag = paramLogTag(param("SH", "600000", 18, 100, 5));
    const int64_t sameDay = utils::d8_datetimeToSecond(20260302, 93045);
    // Twenty seconds after midnight, to be paired with a quote of 23:59:50.
    const int64_t afterMidnight = utils::d8_datetimeToSecond(20260303, 20);
    // Without a quote the line falls back to the passed text in place of the parameter tag and
    // account key. In the midnight row the quote's time is placed on the current date and 86400
    // seconds are subtracted, which gives the 30-second delay. That delay is logged although the
    // returned text warns only from 31 seconds on.
    const struct {
        int priceType;
        boost::shared_ptr<CPriceData> quote;
        int64_t now;
        std::string line;
    } cases[] = {
        {5, nullptr, sameDay, head + "[logAndDealWithPriceTime] text [order_async] : 10.3500, 300."},
        {11, quoteAt(93000), sameDay,
         head + paramLogTag(param("SH", "600000", 18, 100, 11)) + " [order_async] : " + key + ", 600000, 10.3500, 300."},
        {5, quoteAt(0), sameDay, head + tag + " [order_async] : " + key + ", 600000, 10.3500, 300. price update = 0."},
        {5, quoteAt(93000), sameDay,
         head + tag + " [order_async] : " + key + ", 600000, 10.3500, 300. delay = 45 : exchange second = " +
             std::to_string(sameDay) + " (date_20260302, time_93045 + 0), price update second = " +
             std::to_string(sameDay - 45) + " (date_20260302, time_93000)."},
        {5, quoteAt(235950), afterMidnight,
         head + tag + " [order_async] : " + key + ", 600000, 10.3500, 300, . delay = 30 : exchange second = " +
             std::to_string(afterMidnight) + " (date_20260303, time_20 + 0), price update second = " +
             std::to_string(afterMidnight - 30) + " (date_20260303, time_235950 - 86400)."},
    };
    for (const auto& c : cases) {
        utils::ScopedTestClock clock(c.now * 1000);
        utils::ScopedLogCapture log(g_KDStdLogger);
        logAndDealWithPriceTime(param("SH", "600000", 18, 100, c.priceType), c.quote, o, running, "text");
        const auto lines = log.lines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(c.line, lines[0].text);
    }
}

}  // namespace
}  // namespace kdservice
