#include "utils/Clock.h"
#include "utils/DateTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr int64_t k20261221_093000 = 1797816600;  // 2026-12-21 09:30:00 UTC+8, epoch seconds

// Runs each case under several machine time zones: the results must not change.
class DateTimeZoneTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        m_hadTz = old != nullptr;
        if (m_hadTz) m_oldTz = old;
        setenv("TZ", GetParam(), 1);
        tzset();
    }
    void TearDown() override {
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadTz = false;
    std::string m_oldTz;
};

TEST_P(DateTimeZoneTest, EpochIsEightInTheMorningOfNewYearsDay) {
    EXPECT_EQ(utils::millisecondsToDate(0), 19700101);
    EXPECT_EQ(utils::timeToMilliseconds(19700101, 0), -28800000);
    EXPECT_EQ(utils::millisecondsToTime(0), 19700101080000);
    EXPECT_EQ(utils::millisecondsToTime(-1), 19700101075959);
    EXPECT_EQ(utils::millisecondsToDate(-28800001), 19691231);
}

TEST_P(DateTimeZoneTest, KnownInstants) {
    EXPECT_EQ(utils::timeToSeconds(2026, 12, 21, 9, 30, 0), k20261221_093000);
    EXPECT_EQ(utils::timeToMilliseconds(20261221, 93000), k20261221_093000 * 1000);
    EXPECT_EQ(utils::d8_datetimeToSecond(20261221, 93000), k20261221_093000);
    EXPECT_EQ(utils::timeToSeconds(2024, 2, 29, 23, 59, 59), 1709222399);
    EXPECT_EQ(utils::timeToSeconds(2000, 3, 1, 0, 0, 0), 951840000);
    EXPECT_EQ(utils::timeToSeconds(1969, 12, 31, 0, 0, 0), -115200);

    int date = 0, time = 0;
    utils::d8_secondToDateTime(k20261221_093000, date, time);
    EXPECT_EQ(date, 20261221);
    EXPECT_EQ(time, 93000);
    utils::millisecondsToTime(k20261221_093000 * 1000 + 999, date, time);
    EXPECT_EQ(date, 20261221);
    EXPECT_EQ(time, 93000);
    utils::secondsToTime(k20261221_093000 - 9 * 3600 - 30 * 60 - 1, date, time);  // a second before midnight
    EXPECT_EQ(date, 20261220);
    EXPECT_EQ(time, 235959);
    EXPECT_EQ(utils::d8_secondToDate(k20261221_093000), 20261221);
    EXPECT_EQ(utils::d8_secondToTime(k20261221_093000), 93000);
    EXPECT_EQ(utils::d8_secondToDateTimeString(k20261221_093000), "20261221093000");
    EXPECT_EQ(utils::millisecondsToTime(k20261221_093000 * 1000), 20261221093000);
}

// The named zones need the zone database; the POSIX rule strings take effect without it.
INSTANTIATE_TEST_SUITE_P(MachineZones, DateTimeZoneTest,
                         ::testing::Values("UTC", "America/New_York", "Asia/Shanghai", "Pacific/Kiritimati",
                                           "EST5EDT,M3.2.0,M11.1.0", "<+14>-14"));

// Every day from 1900 to 2100: the first and the last millisecond of a day map back to that day,
// and consecutive days are exactly 86400000 ms apart (leap years, century rules, month ends).
TEST(DateTime, EveryDayRoundTrips) {
    int64_t previous = utils::timeToMilliseconds(18991231, 0);
    for (int64_t ms = previous + 86400000; utils::millisecondsToDate(ms) <= 21001231; ms += 86400000) {
        const int date = utils::millisecondsToDate(ms);
        ASSERT_EQ(utils::timeToMilliseconds(date, 0), ms) << date;
        ASSERT_EQ(utils::millisecondsToDate(ms + 86399999), date) << date;
        ASSERT_EQ(utils::dateToSeconds(std::to_string(date)) * 1000, ms) << date;
        ASSERT_EQ(ms - previous, 86400000) << date;
        previous = ms;
    }
    EXPECT_EQ(utils::millisecondsToDate(utils::timeToMilliseconds(20000229, 0)), 20000229);
    EXPECT_EQ(utils::millisecondsToDate(utils::timeToMilliseconds(19000229, 0)), 19000301);  // 1900 is no leap year
}

TEST(DateTime, NumericFieldsCarryOver) {
    const struct {
        int year, month, day, hour, minute, second;
        int expectedDate, expectedTime;
    } cases[] = {
        {2026, 1, 32, 0, 0, 0, 20260201, 0},      // day past the month's end
        {2026, 13, 1, 0, 0, 0, 20270101, 0},      // month 13 is January of the next year
        {2026, 0, 1, 0, 0, 0, 20251201, 0},       // month 0 is December of the year before
        {2026, 12, 31, 24, 0, 0, 20270101, 0},    // hour 24 is the next day
        {2026, 3, 0, 9, 30, 0, 20260228, 93000},  // day 0 is the month's eve
    };
    for (const auto& c : cases) {
        int date = 0, time = 0;
        utils::millisecondsToTime(utils::timeToMilliseconds(c.year, c.month, c.day, c.hour, c.minute, c.second),
                                  date, time);
        EXPECT_EQ(date, c.expectedDate) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(time, c.expectedTime) << c.year << "-" << c.month << "-" << c.day;
    }
}

// The forms hold years 1 to 9999. The unset marker INT64_MAX (the open end of a range) and every
// instant past 9999-12-31 23:59:59 read as that last second; instants before year 1 as its first.
// Nothing on the way may overflow.
TEST(DateTime, InstantsOutsideTheFormsClampToTheirEnds) {
    constexpr int64_t kLast = 253402271999;      // 9999-12-31 23:59:59 UTC+8, epoch seconds
    constexpr int64_t kFirst = -62135625600;     // 0001-01-01 00:00:00 UTC+8
    const struct {
        int64_t seconds;
        int64_t ms;
        int64_t expected;  // YYYYMMDDhhmmss
        const char* text;
    } cases[] = {
        {INT64_MAX, INT64_MAX, 99991231235959, "99991231235959"},
        {kLast + 1, (kLast + 1) * 1000, 99991231235959, "99991231235959"},  // the first instant past the end
        {kLast, kLast * 1000 + 999, 99991231235959, "99991231235959"},      // the last one inside
        {kLast - 1, (kLast - 1) * 1000, 99991231235958, "99991231235958"},
        {0, 0, 19700101080000, "19700101080000"},
        {-1, -1, 19700101075959, "19700101075959"},
        {kFirst, kFirst * 1000, 10101000000, "00010101000000"},
        {kFirst - 1, kFirst * 1000 - 1, 10101000000, "00010101000000"},
        {INT64_MIN, INT64_MIN, 10101000000, "00010101000000"},
    };
    for (const auto& c : cases) {
        const int expectedDate = static_cast<int>(c.expected / 1000000);
        const int expectedTime = static_cast<int>(c.expected % 1000000);
        EXPECT_EQ(utils::millisecondsToTime(c.ms), c.expected) << c.ms;
        EXPECT_EQ(utils::millisecondsToDate(c.ms), expectedDate) << c.ms;
        int date = 0, time = 0;
        utils::millisecondsToTime(c.ms, date, time);
        EXPECT_EQ(date, expectedDate) << c.ms;
        EXPECT_EQ(time, expectedTime) << c.ms;
        utils::d8_secondToDateTime(c.seconds, date, time);
        EXPECT_EQ(date, expectedDate) << c.seconds;
        EXPECT_EQ(time, expectedTime) << c.seconds;
        EXPECT_EQ(utils::d8_secondToDate(c.seconds), expectedDate) << c.seconds;
        EXPECT_EQ(utils::d8_secondToTime(c.seconds), expectedTime) << c.seconds;
        EXPECT_EQ(utils::d8_secondToDateTimeString(c.seconds), c.text) << c.seconds;
    }
    EXPECT_EQ(utils::timeToMilliseconds(9999, 12, 31, 23, 59, 59), kLast * 1000);
    EXPECT_EQ(utils::timeToMilliseconds(1, 1, 1, 0, 0, 0), kFirst * 1000);
}

// Calendar fields whose instant lies beyond the int64 milliseconds saturate instead of overflowing.
TEST(DateTime, FieldsBeyondTheMillisecondRangeSaturate) {
    EXPECT_EQ(utils::timeToMilliseconds(INT_MAX, 1, 1, 0, 0, 0), INT64_MAX);
    EXPECT_EQ(utils::timeToMilliseconds(INT_MIN, 1, 1, 0, 0, 0), INT64_MIN);
}

TEST(DateTime, TextForms) {
    const int64_t at0930 = k20261221_093000;
    const int64_t midnight = at0930 - 9 * 3600 - 30 * 60;
    const struct {
        const char* text;
        int64_t seconds;
    } cases[] = {
        {"20261221 09:30:00", at0930},
        {"20261221 093000", at0930},
        {"20261221", midnight},
        {"20240229 23:59:59", 1709222399},
        {"", -1},
        {"2026122", -1},               // too short
        {"2026-12-21", -1},            // not a date text
        {"20261221093000", -1},        // no blank between date and time
        {"20261221 9:30:00", -1},      // hour without two digits
        {"20261221 24:00:00", -1},     // hour out of range
        {"20261221 09:60:00", -1},     // minute out of range
        {"20261232", -1},              // day out of range
        {"20230229", -1},              // no leap year
        {"20261301", -1},              // month out of range
        {"00001201", -1},              // year 0: the texts run from year 1 to 9999
        {"20261221 09:30:00 ", -1},    // trailing text
        {"2026122a 09:30:00", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utils::timeToSeconds(c.text), c.seconds) << '"' << c.text << '"';
        EXPECT_EQ(utils::timeToMilliseconds(c.text), c.seconds == -1 ? -1 : c.seconds * 1000) << '"' << c.text << '"';
    }
    EXPECT_EQ(utils::dateToSeconds("20261221"), midnight);
    EXPECT_EQ(utils::dateToSeconds("20261221 09:30:00"), -1);  // a date and nothing else
}

TEST(DateTime, NowComesFromTheClockSource) {
    utils::ScopedTestClock clock(k20261221_093000 * 1000);
    EXPECT_TRUE(utils::isToday(20261221));
    EXPECT_FALSE(utils::isToday(20261220));
    EXPECT_FALSE(utils::isToday(20261222));
    EXPECT_EQ(utils::getFormatedCurrentDate(), "20261221");
    EXPECT_DOUBLE_EQ(utils::getTime(), static_cast<double>(k20261221_093000));
    EXPECT_DOUBLE_EQ(utils::clockMSec(), static_cast<double>(k20261221_093000 * 1000));

    // The day runs from local midnight (16:00 UTC of the day before) to 23:59:59.999 local time.
    const int64_t midnightMs = utils::timeToMilliseconds(20261221, 0);
    clock.clock().setNowMs(midnightMs);
    EXPECT_TRUE(utils::isToday(20261221));
    clock.clock().setNowMs(midnightMs - 1);
    EXPECT_TRUE(utils::isToday(20261220));
    clock.clock().setNowMs(midnightMs + 86399999);
    EXPECT_TRUE(utils::isToday(20261221));

    clock.clock().advance(1);
    EXPECT_TRUE(utils::isToday(20261222));
    EXPECT_DOUBLE_EQ(utils::clockMSec(), static_cast<double>(midnightMs + 86400000));
}

TEST(DateTime, TimeOfDayText) {
    EXPECT_EQ(utils::getStrTimeByTime(93000), "09:30:00");
    EXPECT_EQ(utils::getStrTimeByTime(0), "00:00:00");
    EXPECT_EQ(utils::getStrTimeByTime(235959), "23:59:59");
    EXPECT_EQ(utils::getStrTimeByTime(150000), "15:00:00");
}

}  // namespace
