// The audit-log writers are called on every deal and order push: with INFO off they must cost a
// level check and nothing else; with it on, the line is formatted once.
#include "logprint/LogPrint.h"

#include "dealrecs/OrderDetail.h"
#include "dealrecs/QueryReplies.h"

#include "utils/Log.h"

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

namespace {

boost::shared_ptr<kdservice::CDealDetail> sampleDeal() {
    auto deal = boost::make_shared<kdservice::CDealDetail>();
    deal->m_strAccountID = "880001";
    deal->m_strOrderSysID = "S0001";
    deal->m_strTradeID = "T0001";
    deal->m_strExchangeID = "SH";
    deal->m_strInstrumentID = "600000";
    deal->m_nVolume = 200;
    deal->m_dPrice = 10.5;
    return deal;
}

void BM_DealLineWithInfoOff(benchmark::State& state) {
    g_KDStdLogger->setLevel(log4cxx::Level::getWarn());
    const auto deal = sampleDeal();
    for (auto _ : state) LOGPRINT::BizLogPrint("[deal]", deal);
}
BENCHMARK(BM_DealLineWithInfoOff);

void BM_StockPositionReplyLine(benchmark::State& state) {
    auto reply = boost::make_shared<kdservice::StockQueryPositionResp>();
    reply->m_strExchangeType = "SH";
    reply->m_strStockCode = "600000";
    reply->m_dTotalAmount = 2000;
    reply->m_dEnableAmount = 1500;
    reply->m_dLastPrice = 10.52;
    reply->m_dCostPrice = 9.876543;
    reply->m_dIncomeBalance = 1289.5;
    reply->m_dMarketValue = 21040;
    reply->m_dCostBalance = 19753.09;
    for (auto _ : state) benchmark::DoNotOptimize(LOGPRINT::getLogString(reply));
}
BENCHMARK(BM_StockPositionReplyLine);

}  // namespace
