#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "p4delta/QuoteColumns.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "quoter/QuoterDepthData.h"

// The tick, K-line and snapshot encoders keep their column arrays and scratch from one series to
// the next on a thread: nothing of a series may reach the next. Each case encodes a busy series
// (every field set) and then a shorter quiet one (every field 0) on one thread, and compares the
// quiet series' bytes with those of a fresh thread.
namespace p4delta {
namespace {

template <size_t N>
void fillPrices(double (&prices)[N], double from, double step) {
    for (size_t k = 0; k < N; ++k) prices[k] = from + step * static_cast<double>(k);
}
template <size_t N>
void fillVolumes(int64_t (&volumes)[N], int64_t from) {
    for (size_t k = 0; k < N; ++k) volumes[k] = from + static_cast<int64_t>(k);
}

std::shared_ptr<quoter::QuoterBase> busyTick(int64_t time, int i) {
    auto t = std::make_shared<quoter::QuoterAllData>(time);
    t->lastPrice = t->open = t->high = t->low = t->lastClose = 20.0 + i * 0.01;
    t->amount = 98765.4 + i;
    t->volume = t->pvolume = t->extraVolume = 5000 + i;
    t->stockStatus = t->openInt = 7;
    t->transactionNum = 300 + i;
    t->lastSettlementPrice = t->settlementPrice = 19.5;
    t->pe = 33.3;
    fillPrices(t->bidPrice, 19.9, -0.02);
    fillPrices(t->askPrice, 20.1, 0.03);
    fillVolumes(t->bidVol, 100 + i);
    fillVolumes(t->askVol, 200 + i);
    t->extra1 = t->extra2 = t->extra4 = t->extra6 = 1.25;
    t->extra3 = 9;
    return t;
}

std::shared_ptr<quoter::QuoterBase> busyBar(int64_t time, int i) {
    auto b = std::make_shared<quoter::KLineData>(time);
    b->low = 20.0;
    b->open = 20.1;
    b->high = 20.5 + i * 0.01;
    b->close = b->preClose = 20.2;
    b->volume = 5000 + i;
    b->amount = 101000.7 + i;
    b->settlementPrice = 19.5;
    b->openInterest = 44;
    b->suspendFlag = 1;
    b->extra1 = b->extra2 = 3.5;
    return b;
}

std::shared_ptr<quoter::QuoterBase> busySnapshot(int64_t time, int i) {
    auto s = std::make_shared<quoter::QuoterDepthData>(time);
    s->lastPrice = s->open = s->high = s->low = s->lastClose = 20.0 + i * 0.01;
    s->amount = 98765.4 + i;
    s->volume = s->pvolume = s->extraVolume = (int64_t{3} << 32) + 5000 + i;
    s->openInt = s->stockStatus = 7;
    s->transactionNum = 300 + i;
    s->lastSettlementPrice = s->settlementPrice = 19.5;
    s->pe = 33.3;
    fillPrices(s->bidPrice, 19.9, -0.02);
    fillPrices(s->askPrice, 20.1, 0.03);
    fillVolumes(s->bidVol, 100 + i);
    fillVolumes(s->askVol, 200 + i);
    s->extra1 = s->extra2 = s->extra4 = s->extra5 = 1.25;
    s->extra3 = 9;
    return s;
}

struct KeptCase {
    int32_t metaId;
    std::function<std::shared_ptr<quoter::QuoterBase>(int64_t time, int i)> busy;
    std::function<std::shared_ptr<quoter::QuoterBase>(int64_t time)> quiet;
};

std::string encodedBytes(int32_t metaId, const quoter::QuoterRecords& records) {
    ColumnOptions options;
    options.priceTick = 0.01;
    options.pricePrecision = 3;
    const bson::BSONObj result = encodeQuoteColumns("SH", "600000", metaId, records, options);
    return std::string(result.objdata(), static_cast<size_t>(result.objsize()));
}

TEST(KeptColumns, ASeriesAfterALongerOneEncodesAsOnAFreshThread) {
    const KeptCase cases[] = {
        {3000, busyTick, [](int64_t time) { return std::make_shared<quoter::QuoterAllData>(time); }},
        {4011, busyBar, [](int64_t time) { return std::make_shared<quoter::KLineData>(time); }},
        {1010, busySnapshot, [](int64_t time) { return std::make_shared<quoter::QuoterDepthData>(time); }},
    };
    const int64_t start = 1700006400000;
    for (const KeptCase& c : cases) {
        quoter::QuoterRecords busy, quiet;
        for (int i = 0; i < 300; ++i) busy.push_back(c.busy(start + 3000 * i, i));
        for (int i = 0; i < 100; ++i) quiet.push_back(c.quiet(start + 3000 * i));
        std::string fresh;
        std::thread([&] { fresh = encodedBytes(c.metaId, quiet); }).join();
        encodedBytes(c.metaId, busy);
        EXPECT_EQ(encodedBytes(c.metaId, quiet), fresh) << "kind " << c.metaId;
    }
}

}  // namespace
}  // namespace p4delta
