#pragma once
// Fixtures of the tests that read through one loaded strategy's script: the engine brought up once
// per process and the shared recording quote subscriber as the strategy's quote source (and, when a
// test asks, as the process's one).
#include "enginetest.h"
#include "loadedstrategies.h"
#include "motorlib/DataRequest.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "python/strategon.h"
#include "quoter/KLineData.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    // Puts back the process's quote subscriber that useQuotesForProcess replaced.
    ~ScriptTest() override {
        if (m_replacedQuotes) se::DataRequest::setIQuoteSub(*m_replacedQuotes);
    }

    // Loads the strategy of testRunParam(requestId) (daily bars of 600000.SH) whose script holds
    // the raised() helper followed by extraSource, on m_quotes.
    void loadStrategy(const std::string& requestId, const std::string& extraSource = std::string()) {
        m_strategy = m_strategies.load(testRunParam(requestId), kRaisedHelperSource + extraSource, m_quotes);
    }

    // Makes m_quotes the process's quote subscriber, which the engine's cache and new contexts read,
    // until the test ends.
    void useQuotesForProcess() {
        if (!m_replacedQuotes) m_replacedQuotes = se::DataRequest::getIQuoteSub();
        se::DataRequest::setIQuoteSub(m_quotes);
    }

    template <class T>
    T eval(const std::string& expression) {
        return evalInScript<T>(*m_strategy, expression);
    }

    se::ContextInfo& context() { return m_strategy->getContextInfo(); }

    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;

private:
    std::optional<std::shared_ptr<quoter::IQuoteSub>> m_replacedQuotes;
};

// A daily strategy over the five SH trading days from Monday 2025-12-15, answered from the series
// stored in m_quotes; the current bar is the last day. Each test reads a stock code of its own,
// since the engine's series cache lives as long as the process.
class DailyBarsTest : public ScriptTest {
protected:
    static constexpr int64_t kDayMs = 86400000;
    static constexpr int64_t kMonday = 1765728000000;  // 2025-12-15 00:00 in UTC+8

    // codePrefix starts m_code, which a process-wide count makes unique.
    void setUpDays(const std::string& requestId, const std::string& codePrefix) {
        static int s_codes = 0;
        m_quotes->answerWithStored();
        for (int i = 0; i < 5; ++i) m_days.push_back(kMonday + i * kDayMs);
        m_quotes->setTradingDates("SH", m_days);
        loadStrategy(requestId);
        m_code = codePrefix + std::to_string(++s_codes);
        setBars(m_days, kDayMs, 4);
    }

    // The strategy's bar list, bar length and current bar; its main request reaches every bar.
    void setBars(const std::vector<int64_t>& bars, int64_t periodMs, int current) {
        onWork([&] {
            context().bar_timetags = bars;
            context().period_ms = periodMs;
            context().time_tick_size.set(static_cast<int>(bars.size()));
            context().current_bar.set(current);
            context().request_start = 1;
            context().request_end = se::calendar::kCachedHistoryEnd;
        });
    }

    // Bars of the SH stock at the times, closing at 10, 11, ...
    void store(const std::string& code, int64_t periodMs, const std::vector<int64_t>& times) {
        quoter::QuoterRecords bars;
        for (size_t i = 0; i < times.size(); ++i) {
            auto bar = std::make_shared<quoter::KLineData>(times[i]);
            bar->open = bar->high = bar->low = bar->close = 10.0 + static_cast<double>(i);
            bars.push_back(bar);
        }
        m_quotes->store({"SH", code, 3001, periodMs}, bars);
    }

    std::string m_code;
    std::vector<int64_t> m_days;
};
