#pragma once
// For tests: the quote server over a real RPC server with the login off, the data-source library's
// quote source and backend replaced by fakes (FakeDataSource.h), a connected client whose pushes are
// recorded, and the calls of the subscription functions.
#include "ApiServerFixture.h"
#include "FakeDataSource.h"
#include "PushRecorder.h"
#include "WorkingFolder.h"

#include <memory>
#include <string>
#include <vector>

namespace tickhub_test {

class QuoteSubscriptionFixture : public ApiServerFixture {
protected:
    // The backend's last trading date of SH and SZ: 2025-12-19.
    static const long long kLastTradeDate;

    void SetUp() override;
    void TearDown() override;

    se::IPythonApiServer& server() { return *m_server; }

    // The replies of the functions.
    bson::BSONObj subscribe(const bson::BSONObj& meta, const bson::BSONObj& region, int count);
    bson::BSONObj subscribeWhole(const std::vector<std::string>& codes);
    bson::BSONObj unsubscribe(long long id);
    // The "seq" of a reply; -100 for a reply that is no success.
    static long long seqOf(const bson::BSONObj& reply);
    long long subscribedSeq(const bson::BSONObj& meta, const bson::BSONObj& region, int count) {
        return seqOf(subscribe(meta, region, count));
    }
    long long wholeSeq(const std::vector<std::string>& codes) { return seqOf(subscribeWhole(codes)); }
    std::vector<int> allIds();
    // The reply of a refused request: {"status": 1, "params": {"error": message, "code": code}}.
    static bson::BSONObj refusal(const std::string& message, int code = 300000);

    WorkingFolder m_folder{"[rpc]\nauth=0\n"};
    const std::shared_ptr<FakeQuoteSource> m_source = std::make_shared<FakeQuoteSource>();
    const std::shared_ptr<FakeFeedBackend> m_backend = std::make_shared<FakeFeedBackend>();
    PushRecorder m_pushes;

private:
    se::IPythonApiServer* m_server = nullptr;
};

}  // namespace tickhub_test
