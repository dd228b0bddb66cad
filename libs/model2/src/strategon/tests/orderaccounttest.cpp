// The account text of an order: account, securities account after "#", centre type after "@".
#include "enginetest.h"
#include "python/orderaccount.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

// Checks how se::splitOrderAccount cuts an order's account text into its three parts, and which
// order of separators it refuses.
#define ORDER_ACCOUNT_TEST KD_ENGINE_SUITE(OrderAccount)


TEST(ORDER_ACCOUNT_TEST, SplitsAtTheFirstHashAndTheFirstAt) {
    struct Case {
        std::string text, account, secu, centre;
        const char* why;
    };
    // A part that is absent comes back as an empty string and raises no error, even when the whole
    // text is empty.
    const std::vector<Case> cases = {
        {"A#B@C", "A", "B", "C", "all three parts"},
        {"A@C", "A", "", "C", "no securities account"},
        {"A#B", "A", "B", "", "no centre type"},
        {"A", "A", "", "", "a bare account"},
        {"", "", "", "", "empty"},
        {"#B", "", "B", "", "no account"},
        {"A#B#D@C@E", "A", "B#D", "C@E", "only the first of each separator counts"},
    };
    for (const auto& c : cases) {
        const se::OrderAccount parts = se::splitOrderAccount(c.text);
        EXPECT_EQ(parts.account, c.account) << c.why;
        EXPECT_EQ(parts.secuAccount, c.secu) << c.why;
        EXPECT_EQ(parts.centerType, c.centre) << c.why;
    }
}

// In A@C#B the # stands at index 3, behind the @ at index 1. The bare @# fails the same way, so
// the order of the separators decides, not the text around them.
TEST(ORDER_ACCOUNT_TEST, AHashAfterTheAtIsRefused) {
    EXPECT_THROW(se::splitOrderAccount("A@C#B"), std::out_of_range);
    EXPECT_THROW(se::splitOrderAccount("@#"), std::out_of_range);
}
