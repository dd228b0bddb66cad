// The strategy context's vocabulary and its copies. No interpreter is needed.
#include "enginetest.h"
#include "motorlib/DataRequest.h"
#include "python/contextinfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

// Checks the context's lookup tables, its starting values and what a copy shares with its
// original, all by direct C++ calls. A context takes the process-wide subscriber of DataRequest
// when it is constructed, so tests that depend on that subscriber set or clear it before building
// the context. A stub subscriber supplies the multipliers of custom periods.
#define CONTEXT_TEST KD_ENGINE_SUITE(Context)

namespace {

// A quote subscriber that knows the multipliers of the custom periods.
class CustomPeriods : public quoter::IQuoteSub {
public:
    // The map must hold each custom name a test looks up, since at() throws std::out_of_range for
    // a missing one.
    explicit CustomPeriods(std::map<std::string, int> counts) : m_counts(std::move(counts)) {}
    int getCustomPeriodCount(const std::string& name) override { return m_counts.at(name); }
    std::string getMainContract(const std::string&, const std::string& code) override { return code; }

private:
    std::map<std::string, int> m_counts;
};

TEST(CONTEXT_TEST, PeriodNamesGiveTheirLength) {
    se::ContextInfo context;
    context.quote_subscriber.set(std::make_shared<CustomPeriods>(std::map<std::string, int>{{"mt", 7}, {"mm", 5}, {"mh", 2}, {"md", 30}}));
    // A custom period is its count times its unit: "mm" with 5 gives 5 × 60000 = 300000, and "md"
    // with 30 gives 30 × 86400000 = 2592000000. "mt" stays 0 whatever its count. Here 0 is a valid
    // length and -1 an unknown name, so the two must not be merged. Case matters for "tick" but
    // "L2quote" is accepted.
    const std::pair<const char*, int64_t> cases[] = {
        {"1mon", 2592000000}, {"1y", 31536000000}, {"realtime", 60000}, {"extTick", 0}, {"tick", 0},
        {"TICK", -1},         {"EXTTICK", -1},     {"5M", -1},          {"l2thousand", 86400000},
        {"L2quote", 0},       {"l2orderqueue", 0}, {"2w", -1},          {"mm", 300000},
        {"mh", 7200000},      {"md", 2592000000},  {"mt", 0}};
    for (const auto& c : cases) EXPECT_EQ(context.periodToMilliseconds(c.first), c.second) << c.first;
}

TEST(CONTEXT_TEST, CustomPeriodWithoutQuoteSubscriberIsUnknown) {
    // Must precede the construction below, or the context could pick up a subscriber left in the
    // process.
    se::DataRequest::setIQuoteSub(nullptr);
    se::ContextInfo context;
    EXPECT_EQ(context.periodToMilliseconds("mm"), -1);
    EXPECT_EQ(context.periodToMilliseconds("1d"), 86400000);
}

TEST(CONTEXT_TEST, PeriodLengthsGiveTheirName) {
    se::ContextInfo context;
    struct Case {
        int64_t ms;
        int kind;
        const char* name;
    };
    // The kind can decide between names for one length: 60000 is "1m" for 3001 but "mm" for 3000.
    // A length with its own name wins over the day multiple, so 365 days give "1y" while two days
    // give "md". 1000 ms matches no period and ends as "1d".
    const Case cases[] = {{60000, 3001, "1m"}, {60000, 3000, "mm"},     {0, 1803, "extTick"}, {0, 3001, "md"},
                          {7200000, 3001, "mh"}, {1000, 3001, "1d"},    {0, 1010, "L2QUOTE"}, {31536000000, 3001, "1y"},
                          {172800000, 3001, "md"}};
    for (const Case& c : cases) EXPECT_EQ(context.millisecondsToPeriod(c.ms, c.kind), c.name) << c.ms << " " << c.kind;
    context.meta_id = 1803;
    EXPECT_EQ(context.millisecondsToPeriod(0, -1), "extTick") << "kind -1 is the context's own";
}

TEST(CONTEXT_TEST, DividendTypesMatchExactly) {
    se::ContextInfo context;
    // Unknown texts give 0, the same as "none", so a misspelt type cannot be told from no
    // adjustment.
    const std::pair<const char*, int> codes[] = {{"none", 0}, {"front", 1}, {"back", 2}, {"front_ratio", 3},
                                                 {"back_ratio", 4}, {"FRONT", 0}, {"", 0}};
    for (const auto& c : codes) EXPECT_EQ(context.dividendTypeCode(c.first), c.second) << c.first;
    EXPECT_EQ(context.dividendTypeName(4), "back_ratio");
    EXPECT_EQ(context.dividendTypeName(7), "none");
}

TEST(CONTEXT_TEST, KLineFieldsMatchExactlyAndTheBenchmarksAreTheThreeIndexes) {
    se::ContextInfo context;
    // Unlike the dividend types, an unknown field gives -1, because 0 already means "open".
    const std::pair<const char*, int> cases[] = {{"open", 0},   {"close", 3},  {"quoter", 7}, {"openInterest", 8},
                                                 {"Close", -1}, {"openinterest", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(context.klineFieldType(c.first), c.second) << c.first;
    EXPECT_EQ(context.benchmark_indexes, (std::map<std::string, std::string>{
                                             {"沪深300", "000300.SH"}, {"中证500", "000905.SH"}, {"上证50", "000016.SH"}}));
}

TEST(CONTEXT_TEST, FreshContextStartsUnset) {
    auto subscriber = std::make_shared<CustomPeriods>(std::map<std::string, int>{});
    se::DataRequest::setIQuoteSub(subscriber);
    se::ContextInfo context;
    // Clearing the process's subscriber keeps it from reaching later tests, and shows that the
    // context holds on to the one it took at construction.
    se::DataRequest::setIQuoteSub(nullptr);
    EXPECT_EQ(context.quote_subscriber.get(), subscriber) << "the process's quote subscriber";
    EXPECT_EQ(context.capital, -1.0);
    EXPECT_EQ(context.start, "-1");
    EXPECT_EQ(context.end, "-1");
    EXPECT_EQ(context.meta_id, 3001);
    EXPECT_EQ(context.data_demand, 3);
    EXPECT_EQ(context.current_bar.get(), 0);
    EXPECT_FALSE(context.stop_requested.get());
    ASSERT_TRUE(context.trade_costs);
    EXPECT_EQ(context.trade_costs->margin_ratio, 0.05);
    EXPECT_EQ(context.trade_costs->open_tax, 0.0);
}

// Module functions receive the context by value: plain fields are the copy's own, the costs and
// the quote subscriber are shared with the strategy's context.
TEST(CONTEXT_TEST, CopyOwnsItsFieldsAndSharesItsCosts) {
    // Takes the process's subscriber, so the last check below holds only while none is set.
    se::ContextInfo original;
    original.stop_requested.set(true);
    se::ContextInfo copy = original;
    copy.capital = 5.0;
    // Written through the copy but seen in the original, because both point to the same costs;
    // capital above is a plain field and stays apart.
    copy.setSlippage(1, 0.25);
    copy.quote_subscriber.set(std::make_shared<CustomPeriods>(std::map<std::string, int>{}));
    EXPECT_EQ(original.capital, -1.0);
    EXPECT_EQ(original.trade_costs->slippage_type, 1);
    EXPECT_EQ(original.trade_costs->slippage(), 0.25);
    EXPECT_TRUE(copy.stop_requested.get());
    EXPECT_FALSE(original.quote_subscriber.get()) << "replacing the copy's subscriber leaves the original's";
}

TEST(CONTEXT_TEST, Utf8TextsAreCopiedToGbk) {
    // The literal is split because a hex escape takes in all hex digits that follow: "\xEE300"
    // would be read as one oversized character.
    EXPECT_EQ(se::utf8ToGbkCopy("沪深300"), "\xBB\xA6\xC9\xEE" "300");
    EXPECT_EQ(se::utf8ToGbkCopy("600000"), "600000");
    // 0xBB cannot start a UTF-8 character, so the conversion fails and the bytes come back
    // unchanged; text already in GBK therefore passes through intact.
    EXPECT_EQ(se::utf8ToGbkCopy("\xBB\xA6"), "\xBB\xA6") << "a text that is not UTF-8 stays as it is";
}

// An account with a type joins the pushes' accounts once per type; without a type it is only the
// orders' account.
TEST(CONTEXT_TEST, SetAccountKeepsTheLastIdAndEachTypedPairOnce) {
    se::ContextInfo context;
    context.setAccount("A", "stock");
    context.setAccount("A", "Future");
    // Types are stored in upper case, so this repeats the "stock" pair and the set does not grow.
    context.setAccount("A", "STOCK");
    EXPECT_EQ(context.account_id, "A");
    // An empty type replaces the account id but adds no pair, and the pairs of "A" remain.
    context.setAccount("B", "");
    EXPECT_EQ(context.account_id, "B");
    EXPECT_EQ(context.account_types,
              (std::set<std::pair<std::string, std::string>>{{"A", "FUTURE"}, {"A", "STOCK"}}));
}

}  // namespace
