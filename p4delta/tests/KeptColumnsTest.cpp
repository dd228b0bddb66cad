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

// The fields a tick and a depth snapshot share, all set (the volumes from volumeBase on).
template <class Quote>
void fillBusyQuote(Quote& q, int i, int64_t volumeBase) {
    q.lastPrice = q.open = q.high = q.low = q.lastClose = 20.0 + i * 0.01;
    q.amount = 98765.4 + i;
    q.volume = q.pvolume = q.extraVolume = volumeBase + 5000 + i;
    q.stockStatus = q.openInt = 7;
    q.transactionNum = 300 + i;
    q.lastSettlementPrice = q.settlementPrice = 19.5;
    q.pe = 33.3;
    fillPrices(q.bidPrice, 19.9, -0.02);
    fillPrices(q.askPrice, 20.1, 0.03);
    fillVolumes(q.bidVol, 100 + i);
    fillVolumes(q.askVol, 200 + i);
    q.extra1 = q.extra2 = q.extra4 = 1.25;
    q.extra3 = 9;
}

std::shared_ptr<quoter::QuoterBase> busyTick(int64_t time, int i) {
    auto t = std::make_shared<quoter::QuoterAllData>(time);
    fillBusyQuote(*t, i, 0);
    t->extra6 = 1.25;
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
    fillBusyQuote(*s, i, int64_t{3} << 32);
    s->extra5 = 1.25;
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
