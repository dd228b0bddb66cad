// Typed access by field id sits on the hot paths of tasks and order functions: it must stay a
// lookup and a call, close to reading the member itself, and allocate nothing. The copy and
// document benchmarks show what persisting and reporting an order costs.
#include "orderrecs/OrderInfo.h"
#include "orderrecs/Registration.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

namespace {

using kdservice::COrderInfo;

boost::shared_ptr<COrderInfo> sampleOrder() {
    auto order = boost::make_shared<COrderInfo>();
    order->m_accountInfo = boost::make_shared<kdservice::CAccountInfo>();
    order->m_accountInfo->m_nBrokerType = 2;
    order->m_accountInfo->m_strAccountId = "8800001234";
    order->m_strMarket = "SH";
    order->m_strCode = "600000";
    order->m_dPrice = 10.5;
    order->m_nVolume = 300;
    order->m_zuTag = boost::make_shared<kdservice::CZuOrderTag>();
    order->m_zuTag->m_strSessionTag = "session";
    order->m_zuTag->m_nRequestId = 305;
    order->m_orderTag = boost::make_shared<kdservice::COrderTag>();
    return order;
}

// Field ids of COrderInfo: m_dPrice 8, m_nVolume 101, m_strCode 3.
void BM_MemberRead(benchmark::State& state) {
    auto order = sampleOrder();
    for (auto _ : state) {
        benchmark::DoNotOptimize(order->m_dPrice);
        benchmark::DoNotOptimize(order->m_nVolume);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemberRead);

void BM_ReadByFieldId(benchmark::State& state) {
    auto order = sampleOrder();
    for (auto _ : state) {
        benchmark::DoNotOptimize(order->getDouble(8));
        benchmark::DoNotOptimize(order->getInt(101));
        benchmark::DoNotOptimize(order->getString(3).size());
    }
}
BENCHMARK(BM_ReadByFieldId);

void BM_WriteByFieldId(benchmark::State& state) {
    auto order = sampleOrder();
    double price = 10.0;
    for (auto _ : state) {
        order->setData(8, price);
        order->setData(101, 200);
        price += 0.01;
    }
    benchmark::DoNotOptimize(order->m_dPrice);
}
BENCHMARK(BM_WriteByFieldId);

void BM_HashKey(benchmark::State& state) {
    auto order = sampleOrder();
    for (auto _ : state) benchmark::DoNotOptimize(order->getHashKey(0));
}
BENCHMARK(BM_HashKey);

void BM_Copy(benchmark::State& state) {
    auto order = sampleOrder();
    for (auto _ : state) benchmark::DoNotOptimize(order->copy());
}
BENCHMARK(BM_Copy);

void BM_ToBson(benchmark::State& state) {
    auto order = sampleOrder();
    for (auto _ : state) benchmark::DoNotOptimize(order->toBson());
}
BENCHMARK(BM_ToBson);

void BM_FromBson(benchmark::State& state) {
    kdservice::regist_StructsStkInfo();
    const bson::BSONObj doc = sampleOrder()->toBson();
    COrderInfo order;
    for (auto _ : state) order.bsonValueFromObj(doc);
    benchmark::DoNotOptimize(order.m_dPrice);
}
BENCHMARK(BM_FromBson);

}  // namespace
