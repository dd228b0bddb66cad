#include "motorlib/TradeDetails.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Equality takes in every field: a position that differs in any one of them is another one.
TEST(CPositionDetail, EqualOnlyWhenEveryFieldIs) {
    se::CPositionDetail base;
    base.m_strAccountID = "A1";
    base.m_strExchangeID = "SH";
    base.m_strInstrumentID = "600000";
    base.m_nVolume = 1000;
    base.m_nCanUseVolume = 600;
    base.m_nOnRoadVolume = 400;

    struct Case {
        std::string changed;
        std::function<void(se::CPositionDetail&)> change;
    };
    const std::vector<Case> cases = {
        {"account", [](se::CPositionDetail& p) { p.m_strAccountID = "A2"; }},
        {"exchange", [](se::CPositionDetail& p) { p.m_strExchangeID = "SZ"; }},
        {"instrument", [](se::CPositionDetail& p) { p.m_strInstrumentID = "600001"; }},
        {"volume", [](se::CPositionDetail& p) { p.m_nVolume = 1001; }},
        {"usable volume", [](se::CPositionDetail& p) { p.m_nCanUseVolume = 599; }},
        {"volume on the road", [](se::CPositionDetail& p) { p.m_nOnRoadVolume = 0; }},
        // Volumes are 64-bit: a difference above 32 bits counts.
        {"volume above 32 bits", [](se::CPositionDetail& p) { p.m_nVolume += int64_t(1) << 32; }},
    };
    const se::CPositionDetail copy = base;
    EXPECT_TRUE(copy == base);
    for (const auto& c : cases) {
        se::CPositionDetail other = base;
        c.change(other);
        EXPECT_FALSE(other == base) << c.changed;
        EXPECT_FALSE(base == other) << c.changed;
    }
}

}  // namespace
