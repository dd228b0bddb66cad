#pragma once
// The fixture of the tests that call call_vba from a script: the formula MA in the formula
// library, a daily strategy over six bars of 600000.SH whose current bar is 2, and the closes
// 10, 12, ... 20 on the shared recording quote subscriber.
#include "enginetest.h"
#include "exprkit/FormulaDispatch.h"
#include "loadedstrategies.h"
#include "motorlib/DataRequest.h"
#include "pythonenv.h"
#include "python/strategon.h"
#include "quoter/KLineData.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/DateTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CallVbaScriptTest : public ::testing::Test {
protected:
    static constexpr int64_t kDayMs = 86400000;
    static constexpr int kBars = 6;
    static constexpr const char* kRequestId = "call_vba";

    static int64_t barTime(int i) { return utils::timeToMilliseconds(20250106, 0) + i * kDayMs; }

    static quoter::QuoterRecords dailyCloses(const std::vector<double>& closes) {
        quoter::QuoterRecords bars;
        for (size_t i = 0; i < closes.size(); ++i) {
            auto bar = std::make_shared<quoter::KLineData>(barTime(static_cast<int>(i)));
            bar->close = closes[i];
            bars.push_back(bar);
        }
        return bars;
    }

    static int runs() { return se::FormulaDispatch::getInstance()->runCount(); }

    static void SetUpTestSuite() {
        ASSERT_EQ(startEngineOnce(), 0);
        // MA: ma1 the average of 2 closes, ma2 of 3, found in the index tree under the name MA.
        se::FormulaDispatch::getInstance()->addFormula({"MA", "formula_ma", {{"ma1", 2}, {"ma2", 3}}});
    }

    void SetUp() override {
        m_strategy = m_strategies.load(testRunParam(kRequestId), kRaisedHelperSource, m_quotes);
        m_quotes->store(quoter::TSMetaInfo{"SH", "600000", 3001, kDayMs}, dailyCloses({10, 12, 14, 16, 18, 20}));
        se::DataRequest::setIQuoteSub(m_quotes);
        onWork([&] {
            se::ContextInfo& context = m_strategy->getContextInfo();
            context.bar_timetags.clear();
            for (int i = 0; i < kBars; ++i) context.bar_timetags.push_back(barTime(i));
            context.time_tick_size.set(kBars);
        });
        setBar(2, false);
    }
    void TearDown() override {
        se::DataRequest::setIQuoteSub(nullptr);
        eraseCallVbaDataCache(kRequestId);
    }

    void setBar(int bar, bool last) {
        onWork([&] {
            se::ContextInfo& context = m_strategy->getContextInfo();
            context.current_bar.set(bar);
            context.last_bar = last ? 1 : 0;
        });
    }
    double eval(const std::string& expression) { return evalInScript<double>(*m_strategy, expression); }

    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
};
