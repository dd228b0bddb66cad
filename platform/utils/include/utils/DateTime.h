#pragma once
// Dates and times of the whole system, always in UTC+8 (the markets' time zone) whatever the
// machine's time zone: every conversion is plain arithmetic on the epoch, never the C library's
// local time. "Now" is the clock source of Clock.h, so tests set it with a ScopedTestClock.
//
// Number forms: a date is YYYYMMDD (20261221), a time of day hhmmss (93000 for 09:30:00), a date
// and time YYYYMMDDhhmmss (20261221093000). Calendar fields given as numbers may lie outside their
// range and carry over (day 32 of January is February 1, hour 24 is the next day's 00:00).
// The forms hold years 1 to 9999: a later instant, the unset marker INT64_MAX among them, gives
// 99991231 235959 and an earlier one 00010101 000000. A date and time beyond the int64
// milliseconds gives INT64_MAX (or INT64_MIN before).
// Text forms: a date "YYYYMMDD"; a date and time "YYYYMMDD hhmmss" or "YYYYMMDD hh:mm:ss" (one
// blank between). A text of another form, or with a field out of range, gives -1.
#include <cstdint>
#include <string>

namespace utils {

// Now in epoch seconds, with the fraction of the second.
double getTime();
// The same instant under the name the strategy engine's order keys use.
double clock();

// Now in epoch milliseconds, as a double. The wall clock of the clock source, not a monotonic
// count: timers compare it with instants made by timeToMilliseconds.
double clockMSec();

int millisecondsToDate(int64_t ms);                             // YYYYMMDD
int64_t millisecondsToTime(int64_t ms);                         // YYYYMMDDhhmmss
void millisecondsToTime(int64_t ms, int& date, int& time);      // YYYYMMDD and hhmmss

int64_t timeToSeconds(int year, int month, int day, int hour, int minute, int second);
int64_t timeToSeconds(const std::string& text);                 // date, or date and time text
int64_t timeToMilliseconds(int year, int month, int day, int hour, int minute, int second);
int64_t timeToMilliseconds(int date, int time);                 // YYYYMMDD, hhmmss
int64_t timeToMilliseconds(const std::string& text);            // date, or date and time text
int64_t dateToSeconds(const std::string& date);                 // "YYYYMMDD" at 00:00:00

void secondsToTime(int64_t seconds, int& date, int& time);      // YYYYMMDD and hhmmss
void d8_secondToDateTime(int64_t seconds, int& date, int& time);  // YYYYMMDD and hhmmss
int d8_secondToDate(int64_t seconds);                           // YYYYMMDD
int d8_secondToTime(int64_t seconds);                           // hhmmss
std::string d8_secondToDateTimeString(int64_t seconds);         // "YYYYMMDDhhmmss"
int64_t d8_datetimeToSecond(int date, int time);                // YYYYMMDD, hhmmss -> epoch seconds

// True when the date (YYYYMMDD) is today's date of the clock source.
bool isToday(int date);

// Today's date as "YYYYMMDD".
std::string getFormatedCurrentDate();

// A time of day hhmmss as "hh:mm:ss" (93000 gives "09:30:00").
std::string getStrTimeByTime(int time);

}  // namespace utils
