// Every state change and deal of every order reaches its task as a push: handling one must cost a
// lookup in the order book, an update of the dealt volumes and a copy of one subscriber list,
// whatever the number of orders the task holds.
#include "taskimp/TaskImp.h"

#include "HostServices.h"

#include "corerecs/TradePushes.h"
#include "tbfunc/TraderCenter.h"
#include "utils/Log.h"

#include <benchmark/benchmark.h>

#include <boost/asio/io_service.hpp>
#include <boost/asio/strand.hpp>
#include <boost/make_shared.hpp>

namespace {

// A restored task of range(0) working orders numbered 1..n, with timed reports (tag type 4096) and
// one subscriber; the pushes come on its strand, as the task centre delivers them.
void BM_OrderPush(benchmark::State& state) {
    g_KDStdLogger->setLevel(log4cxx::Level::getWarn());
    const auto locator = kdservice::TraderCenter::instance();
    locator->setDataCenter(boost::make_shared<host::HostDataCenter>());
    locator->setPrimitive(boost::make_shared<host::HostPrimitive>());
    boost::asio::io_service loop;
    const auto strand = boost::make_shared<boost::asio::io_service::strand>(loop);
    auto detail = boost::make_shared<kdservice::CTaskDetail>();
    detail->m_eStatus = kdservice::TASK_STATUS_RUNNING;
    detail->m_pOrderTag = boost::make_shared<kdservice::CZuOrderTag>();
    detail->m_pOrderTag->m_nOrderType = 4096;
    auto param = boost::make_shared<kdservice::CCodeOrderParam>();
    param->m_strMarket = "SH";
    param->m_strCode = "600000";
    param->m_nVolume = 100 * state.range(0);
    detail->m_params.push_back(param);
    for (int64_t i = 1; i <= state.range(0); ++i) {
        auto order = boost::make_shared<kdservice::COrderInfo>();
        order->m_zuTag = boost::make_shared<kdservice::CZuOrderTag>();
        order->m_zuTag->m_strOrderNumber = std::to_string(i);
        order->m_orderTag = boost::make_shared<kdservice::COrderTag>();
        order->m_nVolume = 100;
        detail->m_vOrders.push_back(order);
    }
    const auto task = boost::make_shared<kdservice::TaskImp>(strand, detail);
    task->load();
    task->setTaskLogic(nullptr);  // reports wait for the report timer from now on
    task->subscribe(539, [](boost::shared_ptr<kdservice::IData>) {});
    loop.poll();
    auto push = boost::make_shared<kdservice::COrderDetailV2>();
    push->m_taskTag = boost::make_shared<kdservice::CTaskTag>();
    push->m_eOrderStatus = kdservice::ENTRUST_STATUS_55;
    push->m_nMarketType = 0;
    push->m_strCode = "600000";
    push->m_strOrderSysID = "S1";
    int64_t number = 0;
    int traded = 0;
    strand->post([&] {
        for (auto _ : state) {
            push->m_taskTag->m_nOrderNumber = number % state.range(0) + 1;
            push->m_nVolumeTraded = ++traded % 100;
            ++number;
            task->onOrder(push);
        }
    });
    loop.restart();  // the set-up may have run out of work, which stops the loop
    loop.poll();
    locator->setDataCenter(nullptr);
    locator->setPrimitive(nullptr);
}
BENCHMARK(BM_OrderPush)->Arg(10)->Arg(1000)->Arg(100000);

}  // namespace
