#include "QuoteServerRoad.h"

#include "SampleFeedBackend.h"
#include "SampleHistorySource.h"
#include "SampleQuoteSub.h"
#include "SampleReferenceBackend.h"
#include "SampleSectorBackend.h"
#include "SampleSeries.h"
#include "datadirs.h"
#include "feedwell/FeedBackend.h"
#include "feedwell/HistoryDataDownloader.h"
#include "feedwell/HistorySource.h"
#include "feedwell/QuoteSource.h"
#include "feedwell/ReferenceData.h"
#include "feedwell/SectorData.h"
#include "ipythonapiserver.h"
#include "net/RPCEngine.h"
#include "net/RPCServer.h"
#include "serversettings.h"
#include "utils/Configuration.h"
#include "utils/KDError.h"
#include "utils/Singleton.h"

#include <boost/make_shared.hpp>

#include <chrono>
#include <iostream>
#include <memory>

namespace host {
namespace {

// The sample subscriber's pause before each realtime record.
constexpr std::chrono::milliseconds kRealtimeInterval{500};

}  // namespace

int runQuoteServer(const std::string& samplesFolder) {
    const auto settings = boost::make_shared<utils::Configuration>(std::string(), false);
    settings->load(se::kServerSettingsFile);
    net::RPCEngine engine;
    engine.init(settings);
    boost::shared_ptr<net::RPCServer> rpcServer;
    try {
        rpcServer = engine.createRPCServer(settings->read("rpc", "port"), "tickhub");
    } catch (const utils::KDError& e) {
        std::cout << "hostsim: the quote server cannot listen: " << e.errorMsg() << "\n";
        return 1;
    }
    auto quoteServer = boost::make_shared<se::IPythonApiServer>(rpcServer);
    quoteServer->init("hov");
    SampleFolder read = readSampleFolder(samplesFolder);
    for (const auto& error : read.errors) std::cout << "hostsim: sample quotes: " << error << "\n";
    // The data-source library serves the same samples: its quote source is the server's, its
    // backend pushes the sample ticks of whole markets and gives the price ticks and sessions.
    kolm::installFeedBackend(std::make_shared<SampleFeedBackend>(read.series, read.tradingDays, kRealtimeInterval,
                                                                 read.instruments, read.sessions));
    // Its sector data comes from the samples too; the history sector files it writes go to the
    // quote server's data folder (edition "hov"), where the server reads them back.
    kolm::installSectorBackend(
        std::make_shared<SampleSectorBackend>(se::getRootDataDir(), read.instruments, read.sectors));
    // Its downloads copy from the samples' remote part into the store under the data folder.
    kolm::installHistorySource(
        std::make_shared<SampleHistorySource>(samplesFolder + "/remote", se::getRootDataDir() + "/history"));
    // Its reference data: the instrument lists, the ETF lists and the financial values.
    kolm::installReferenceBackend(
        std::make_shared<SampleReferenceBackend>(read.instruments, std::move(read.etfs), read.financials));
    const auto quoteSource = std::make_shared<SampleQuoteSub>(
        std::move(read.series), kRealtimeInterval, std::move(read.tradingDays), std::move(read.instruments),
        std::move(read.financials), std::move(read.sectors.industries), std::move(read.sessions));
    quoteSource->setDividends(std::move(read.dividends));
    quoteServer->setQuoteSubscriber(quoteSource);
    kolm::setQuoteSubscriber(quoteSource);
    rpcServer->start(true);
    std::cout << "quote server listening on 127.0.0.1:" << rpcServer->getPort() << std::endl;

    for (std::string line; std::getline(std::cin, line);) {
    }
    // No handler may run once the quote server is released.
    rpcServer->stop();
    rpcServer->waitForConnectionsLost();
    quoteServer.reset();
    // The server's downloads end with it: the downloader's thread finishes them and is joined.
    utils::CSingletonT<se::HistoryDataDownloader>::instance()->stop();
    kolm::setQuoteSubscriber(nullptr);
    kolm::installFeedBackend(nullptr);
    kolm::installSectorBackend(nullptr);
    kolm::installHistorySource(nullptr);
    kolm::installReferenceBackend(nullptr);
    engine.stop();
    std::cout << "hostsim: the quote server stopped" << std::endl;
    return 0;
}

}  // namespace host
