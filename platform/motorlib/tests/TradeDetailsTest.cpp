#include "motorlib/TradeDetails.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Equality takes in every field but the tag: a position that differs in any one of them is another
// one, while another tag on the same holding changes nothing.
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
        {"last price", [](se::CPositionDetail& p) { p.m_dLastPrice = 10.5; }},
        {"side flag", [](se::CPositionDetail& p) { p.m_eSideFlag = '1'; }},
        {"settled amount, the last field", [](se::CPositionDetail& p) { p.m_nSettledAmt = 1; }},
        // Volumes are 64-bit: a difference above 32 bits counts.
        {"volume above 32 bits", [](se::CPositionDetail& p) { p.m_nVolume += int64_t(1) << 32; }},
    };
    se::CPositionDetail copy = base;
    EXPECT_TRUE(copy == base);
    copy.m_zuTag = boost::make_shared<se::CZuOrderTag>();
    EXPECT_TRUE(copy == base);
    for (const auto& c : cases) {
        se::CPositionDetail other = base;
        c.change(other);
        EXPECT_FALSE(other == base) << c.changed;
        EXPECT_FALSE(base == other) << c.changed;
    }
}

}  // namespace
