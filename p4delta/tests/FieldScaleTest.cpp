/*
 * Checks two lookups: defaultPriceTick, which picks a tick from market and code, and fieldScale,
 * which first tries special pairs of metaId and field name and otherwise returns that tick. Tables
 * of cases drive both. Market numbers come from a StockTypeCenter singleton shared by the whole
 * process, so the fixture that adds markets to it must put the shipped table back afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "p4delta/FieldScale.h"
#include "utils/FileHelper.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

namespace p4delta {
namespace {

// Relative to the working directory, so the tests must run from a directory beside config.
constexpr const char* kShippedTable = "../config/stocktypes.txt";

struct TickCase {
    const char* market;
    const char* code;
    double tick;
    const char* why;
};

// The shipped classification table gives the market numbers and stock types.
const TickCase kTickCases[] = {
    {"SH", "600000", 0.01, "an A share"},
    {"SH", "900901", 0.001, "a B share (100002)"},
    {"SH", "510050", 0.001, "an ETF (100013, also a fund)"},
    {"SH", "500001", 0.001, "a fund (100004)"},
    {"SH", "204001", 0.005, "a Shanghai repurchase (126)"},
    {"SZ", "000001", 0.01, "an A share"},
    {"SZ", "159915", 0.001, "a fund (100004)"},
    {"SZ", "110001", 0.001, "a bond (100016)"},
    {"SZ", "131810", 0.001, "a Shenzhen repurchase (100017)"},
    {"IF", "TF2306", 0.002, "bond futures begin with TF"},
    {"IF", "IF2306", 0.2, "other financial futures"},
    {"CFFEX", "T2306", 0.2, "the exchange name has the same market number"},
    {"SF", "au2306", 0.05, "gold"},
    {"SF", "ru2309", 5, "rubber"},
    {"SF", "al2306", 5, "aluminium"},
    {"SF", "pb2306", 5, "lead"},
    {"SF", "zn2306", 5, "zinc"},
    {"SF", "cu2306", 10, "copper"},
    {"SF", "ag2306", 1, "other Shanghai futures"},
    {"SF", "a", 1, "a one-character code has no prefix"},
    {"DF", "m2309", 1, "Dalian"},
    {"ZF", "SR309", 1, "Zhengzhou"},
    {"SHO", "10004567", 0.0001, "Shanghai options"},
    {"SZO", "90001234", 0.0001, "second character 0"},
    {"SZO", "91001234", 0.0001, "second character 1"},
    {"SZO", "92001234", 0.001, "second character 2"},
    {"SZO", "9A001234", 0.001, "a letter lies above 1 too"},
    {"SZO", "9", 0.001, "past the end reads NUL, which wraps above 1 as a byte"},
    {"HK", "00700", 0.01, "a market without a row"},
    {"XX", "600000", 0.01, "a market the table does not know"},
};

TEST(DefaultPriceTick, FollowsMarketNumberAndCode) {
    for (const TickCase& c : kTickCases) {
        // Ticks such as 0.01 have no exact binary form, hence the comparison with a small
        // tolerance. A mismatch does not stop the loop, so one run reports each wrong row.
        EXPECT_DOUBLE_EQ(defaultPriceTick(c.market, c.code), c.tick)
            << c.market << " " << c.code << ": " << c.why;
    }
}

// Markets 41 and 69 are not in the shipped table: give them a row for the test, then put the
// shipped table back.
class NumberedMarkets : public ::testing::Test {
protected:
    void SetUp() override {
        std::string shipped;
        ASSERT_TRUE(utils::FileHelper::open(kShippedTable, shipped));
        // The leading newline keeps the first added row separate even if the file ends without
        // one. The shipped text is passed again so that its rows are present along with the new
        // ones.
        ASSERT_TRUE(types()->parse(shipped + "\nmarket M41 41\nmarket M69 69\n").isSuccess());
    }
    // Runs even when SetUp or the test fails, so the added markets do not leak into later tests.
    void TearDown() override { EXPECT_TRUE(types()->load(kShippedTable).isSuccess()); }

    static kdservice::StockTypeCenter* types() {
        return utils::CSingletonT<kdservice::StockTypeCenter>::instance();
    }
};

// Without the fixture's rows these names would be unknown markets, and those get 0.01, as the XX
// case shows.
TEST_F(NumberedMarkets, Markets41And69HaveTicksOfTheirOwn) {
    EXPECT_DOUBLE_EQ(defaultPriceTick("M41", "X"), 2.5);
    EXPECT_DOUBLE_EQ(defaultPriceTick("M69", "X"), 0.001);
}

struct ScaleCase {
    int32_t metaId;
    const char* name;
    double scale;
};

TEST(FieldScale, SpecialNamesBeforeTheDefaultTick) {
    // Copper has a tick of 10, which differs from the special scales 1 and 1000, so the result
    // shows which rule applied. For example, "G" gives 1000 but "g" falls through to 10.
    const ScaleCase cases[] = {
        {3000, "G", 1000},  // times in milliseconds become seconds, for any instrument
        {3000, "Q", 1},
        {2, "0", 1000},
        {3, "0", 10},       // "0" is special for metaId 2 only: the copper tick
        {2, "1", 10},
        {2, "g", 10},       // names compare exactly
    };
    for (const ScaleCase& c : cases) {
        EXPECT_DOUBLE_EQ(fieldScale("SF", "cu2306", c.metaId, c.name), c.scale)
            << "metaId " << c.metaId << " field " << c.name;
    }
}

}  // namespace
}  // namespace p4delta
