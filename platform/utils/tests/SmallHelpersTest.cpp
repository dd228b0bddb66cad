#include "utils/Hash.h"
#include "utils/StockKey.h"
#include "utils/StringMapSum.h"
#include "utils/Uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

// Published FNV-1a 64 test vectors: the value must not change between builds, since caches are
// drained in hash order.
TEST(Hash, Fnv1a64Vectors) {
    EXPECT_EQ(utils::hash(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(utils::hash("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(utils::hash("foobar"), 0x85944171f73967e8ull);
    EXPECT_EQ(utils::hash(std::string("\xFF\x00", 2)), utils::hash(std::string("\xFF\x00", 2)));
    EXPECT_NE(utils::hash(std::string("a\0", 2)), utils::hash("a"));
}

TEST(Uuid, UniqueAcrossThreadsAndNeverMinusOne) {
    std::vector<std::vector<int64_t>> taken(4);
    std::vector<std::thread> threads;
    for (auto& ids : taken)
        threads.emplace_back([&ids] {
            for (int i = 0; i < 10000; ++i) ids.push_back(utils::genUUID());
        });
    for (auto& t : threads) t.join();
    std::set<int32_t> low32;
    for (const auto& ids : taken)
        for (int64_t id : ids) {
            EXPECT_GT(id, 0);
            low32.insert(static_cast<int32_t>(id));
        }
    EXPECT_EQ(low32.size(), 40000u);  // timers are keyed by the low 32 bits
}

TEST(StockKey, MarketThenCode) {
    EXPECT_EQ(utils::zuStockKey("SH", "600000"), "SH600000");
    EXPECT_EQ(utils::zuStockKey("", "600000"), "600000");
}

TEST(StringMapSum, UpdateReplacesTheKeysValue) {
    utils::TStringMapSum<int> dealt;
    EXPECT_EQ(dealt.sum(), 0);
    dealt.update(1001, 100);
    dealt.update(1002, 300);
    EXPECT_EQ(dealt.sum(), 400);
    dealt.update(1001, 250);  // the order's dealt volume grew: replaced, not added
    EXPECT_EQ(dealt.sum(), 550);
    dealt.update(1002, 0);
    EXPECT_EQ(dealt.sum(), 250);
    dealt.update(static_cast<uint64_t>(int64_t{-7}), 5);  // any 64-bit number is a key
    EXPECT_EQ(dealt.sum(), 255);
}

}  // namespace
