// Releasing the quote server while the data source keeps delivering: every subscription of every
// session ends at the data source exactly once, and nothing the deliveries queued runs after the
// release (the sanitizers would see it).
#include "FakeDataSource.h"
#include "IdleConnection.h"
#include "WorkingFolder.h"
#include "feedwell/QuoteSource.h"
#include "ipythonapiserver.h"
#include "quoter/KLineData.h"

#include <bson/Json.h>
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <thread>

namespace tickhub_test {
namespace {

TEST(QuoteServerRelease, EndsEverySubscriptionAtTheDataSourceWhileDeliveriesCome) {
    WorkingFolder folder("[rpc]\nauth=0\n");
    const auto source = std::make_shared<FakeQuoteSource>();
    const auto backend = std::make_shared<FakeFeedBackend>();
    kolm::setQuoteSubscriber(source);
    kolm::installFeedBackend(backend);
    auto server = boost::make_shared<se::IPythonApiServer>(boost::shared_ptr<net::RPCServer>());
    server->init("hov");
    for (int session = 0; session < 3; ++session) {
        const kdservice::ConnectionPtr conn = newConnection();
        server->onConnected(conn);
        long long seq = 0;
        utils::KDError error;
        for (const char* meta : {R"({"stockCode": "600000.SH", "period": "1d"})", R"({"stockCode": "600000.SH", "period": "tick"})"})
            ASSERT_TRUE(server->subscribeQuote(bson::fromjson(meta), {}, 10, seq, error, 0, conn));
        ASSERT_TRUE(server->subscribeWholeQuote({"SH", "000001.SZ"}, seq, error, 0, conn));
    }
    const size_t seriesCount = source->series().size(), pushCount = backend->pushes().size();
    ASSERT_EQ(seriesCount, 6u);
    ASSERT_EQ(pushCount, 6u);

    // The data source's threads deliver without pause until everything has ended.
    std::atomic<bool> stop{false};
    std::atomic<long> delivered{0};
    std::thread quotes([&] {
        const quoter::QuoterRecords bars = {std::make_shared<quoter::KLineData>(1)};
        while (!stop)
            for (size_t i = 0; i < seriesCount; ++i)
                if (source->deliver(i, 1, 2, bars)) ++delivered;
    });
    std::thread ticks([&] {
        const std::vector<std::shared_ptr<quoter::QuoterAllData>> records = {std::make_shared<quoter::QuoterAllData>(1)};
        while (!stop)
            for (size_t i = 0; i < pushCount; ++i)
                if (backend->deliver(i, {"000001"}, records)) ++delivered;
    });
    while (delivered < 1000) std::this_thread::yield();
    server.reset();
    for (const auto& series : source->series()) EXPECT_EQ(series.ended, 1);
    for (const auto& push : backend->pushes()) EXPECT_EQ(push.ended, 1);
    stop = true;
    quotes.join();
    ticks.join();
    kolm::setQuoteSubscriber(nullptr);
    kolm::installFeedBackend(nullptr);
}

}  // namespace
}  // namespace tickhub_test
