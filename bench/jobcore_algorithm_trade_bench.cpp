// Every tick of every algorithmic task asks for one slice, on the one shared task strand: a call
// walks the task's order map a few times (cancels, orders sent, ordered volume, all finished) and,
// when it sends, builds the order and hands it to the task and the counter.
#include "commontradefunc/CommonTradeFunc.h"
#include "taskimp/TaskImp.h"

#include "CounterSample.h"
#include "HostServices.h"

#include "tbfunc/TraderCenter.h"
#include "utils/Log.h"

#include <benchmark/benchmark.h>

#include <boost/asio/io_service.hpp>
#include <boost/asio/strand.hpp>
#include <boost/make_shared.hpp>

#include <memory>

namespace {

constexpr int SENDS = 0;
constexpr int STOPS_AT_THE_UNIT = 1;

// range(0) finished orders of 100 in the map; range(1) whether the call sends a slice of 1000 at
// a counter that answers inline, or stops because the 50 left are below the unit of 100.
void BM_AlgorithmTrade(benchmark::State& state) {
    g_KDStdLogger->setLevel(log4cxx::Level::getWarn());
    const int64_t orderCount = state.range(0);
    const auto locator = kdservice::TraderCenter::instance();
    const auto counter = std::make_shared<host::BrokerCounter>();
    const auto primitive = boost::make_shared<host::HostPrimitive>(nullptr, counter);
    primitive->setReplyMode(host::HostPrimitive::ReplyMode::Inline);
    locator->setDataCenter(boost::make_shared<host::HostDataCenter>());
    locator->setPrimitive(primitive);
    host::CounterSample sample;
    host::SampleCounterAccount account;
    account.account.id = "bench_account";
    account.account.funds = 1e18;
    account.brokerType = 2;
    account.brokerId = "bench_broker";
    sample.accounts.push_back(account);
    primitive->openAccounts(sample);

    boost::asio::io_service loop;
    const auto strand = boost::make_shared<boost::asio::io_service::strand>(loop);
    auto detail = boost::make_shared<kdservice::CTaskDetail>();
    detail->m_eStatus = kdservice::TASK_STATUS_RUNNING;
    const auto task = boost::make_shared<kdservice::TaskImp>(strand, detail);

    auto param = boost::make_shared<kdservice::CCodeOrderParam>();
    param->m_accountInfo = boost::make_shared<kdservice::CAccountInfo>();
    param->m_accountInfo->m_nBrokerType = 2;
    param->m_accountInfo->m_strBrokerID = "bench_broker";
    param->m_accountInfo->m_strAccountId = "bench_account";
    param->m_eOrderType = kdservice::EOrderType(1);
    param->m_strMarket = "SH";
    param->m_strCode = "600000";
    param->m_eOperationType = kdservice::OPT_BUY;
    param->m_ePriceType = kdservice::PRTP_FIX;
    param->m_dPrice = 10.35;
    param->m_eVolumeType = 11;
    param->m_nSingleNumMax = 1000;
    param->m_nVolume = state.range(1) == SENDS ? int64_t{1} << 40 : 100 * orderCount + 50;

    kdservice::OrderMap orders;
    for (int64_t key = 1; key <= orderCount; ++key) {
        auto order = boost::make_shared<kdservice::COrderInfo>();
        order->m_nVolume = 100;
        order->m_nDealtVolume = 100;
        order->m_dCompleteTime = 1.0e9;
        orders[key] = order;
    }
    const auto quote = boost::make_shared<kdservice::CPriceData>();
    quote->m_strMarket = "SH";
    quote->m_strCode = "600000";
    std::vector<kdservice::SOperation> operations;
    for (auto _ : state) {
        int outcome = -1;
        boost::shared_ptr<kdservice::COrderInfo> placed;
        benchmark::DoNotOptimize(kdservice::CCommonTradeFunc::algorithmTrade(
            param, orders, quote, task, {}, outcome, placed, operations, 0, nullptr));
        loop.poll();  // the outcome of the send, posted to the strand
        if (outcome != (state.range(1) == SENDS ? 3 : 0)) {
            state.SkipWithError("the call did not end as this case expects");
            break;
        }
    }
    loop.restart();
    loop.poll();
    locator->setDataCenter(nullptr);
    locator->setPrimitive(nullptr);
}
BENCHMARK(BM_AlgorithmTrade)->ArgsProduct({{10, 1000}, {SENDS, STOPS_AT_THE_UNIT}});

}  // namespace
