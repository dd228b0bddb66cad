#include "SectorDataFixture.h"

#include "corerecs/InstrumentDetail.h"
#include "utils/FileHelper.h"

#include <boost/make_shared.hpp>

#include <filesystem>

namespace tickhub_test {

void FakeSectorBackend::getStockListByMarket(const std::string& market, kolm::InstrumentList& details) {
    record("getStockListByMarket " + market);
    const auto found = m_markets.find(market);
    // Appends, so entries the caller already holds stay; an unknown market leaves the list
    // untouched and still shows up in the log.
    if (found != m_markets.end()) details.insert(details.end(), found->second.begin(), found->second.end());
}

void FakeSectorBackend::getSectorStockList(const std::string& sector, std::vector<std::string>& codes,
                                           bool refresh) {
    record("getSectorStockList " + sector + (refresh ? " true" : " false"));
    const auto found = m_sectors.find(sector);
    if (found != m_sectors.end()) codes.insert(codes.end(), found->second.begin(), found->second.end());
}

void FakeSectorBackend::downSectorStock(const kdservice::RPCFinanceDataParam* param,
                                        const kolm::DownloadProgress& progress) {
    // The explicit std::string is needed because two character literals cannot be joined with +. A
    // null param and an empty callback log "downSectorStock null none".
    record(std::string("downSectorStock") + (param ? " param" : " null") + (progress ? " progress" : " none"));
}

void FakeSectorBackend::downloadHistoryContracts(const std::string& key) {
    record("downloadHistoryContracts " + key);
    // Taken only after record() has returned: it locks the same non-recursive mutex, so holding
    // the lock across that call would deadlock.
    const std::lock_guard<std::mutex> hold(m_lock);
    // Once set, the flag stays set, whatever key is downloaded later.
    m_bDownloaded = m_bDownloaded || key == "HISC";
}

void FakeSectorBackend::getAllHistoryContractsList(kolm::InstrumentList& list) {
    record("getAllHistoryContractsList");
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_bDownloaded) list.insert(list.end(), m_historyContracts.begin(), m_historyContracts.end());
}

void FakeSectorBackend::incrementGenerateHistorySectorList(kolm::InstrumentList list, kolm::HistorySectors& sectors) {
    record("incrementGenerateHistorySectorList " + std::to_string(list.size()));
    // Replaces sectors of the same name and keeps the others; of the list passed in, only its size
    // matters, and only for the log.
    for (const auto& sector : m_historySectors) sectors[sector.first] = sector.second;
}

std::vector<std::string> FakeSectorBackend::calls() {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_calls;
}

void FakeSectorBackend::record(const std::string& call) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(call);
}

std::shared_ptr<kdservice::CInstrumentDetail> contract(const std::string& exchange, const std::string& instrument,
                                                       const std::string& uniCode) {
    auto record = std::make_shared<kdservice::CInstrumentDetail>();
    record->ExchangeID = exchange;
    record->InstrumentID = instrument;
    record->UniCode = uniCode;
    return record;
}

void SectorDataFixture::SetUp() {
    // The backend goes in before the server exists and comes out after it is gone, so the server
    // never outlives its data source.
    kolm::installSectorBackend(m_backend);
    m_server = boost::make_shared<se::IPythonApiServer>(boost::shared_ptr<net::RPCServer>());
    m_server->init("hov");
}

void SectorDataFixture::TearDown() {
    m_server.reset();
    kolm::installSectorBackend(nullptr);
}

void SectorDataFixture::write(const std::string& path, const std::string& content) const {
    const std::filesystem::path file(root() + "/" + path);
    std::filesystem::create_directories(file.parent_path());
    // A failed ASSERT leaves only this helper: the test is marked failed but runs on without the
    // file.
    ASSERT_TRUE(utils::FileHelper::write(file.string(), content)) << file;
}

std::string SectorDataFixture::read(const std::string& path) const {
    std::string content;
    utils::FileHelper::open(root() + "/" + path, content);
    return content;
}

std::vector<std::string> SectorDataFixture::sectorList() {
    std::vector<std::string> result;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(m_server->getSectorList(result, 1, kdservice::ConnectionPtr()));
    return result;
}

std::vector<std::string> SectorDataFixture::stockList(const std::string& sectorName) {
    std::vector<std::string> result;
    EXPECT_TRUE(m_server->getStockListInSector(sectorName, 2147483647, result, 1, kdservice::ConnectionPtr()));
    return result;
}

std::map<std::string, double> SectorDataFixture::weights(const std::string& indexCode) {
    std::map<std::string, double> result;
    EXPECT_TRUE(m_server->getWeightInIndex(indexCode, result, 1, kdservice::ConnectionPtr()));
    return result;
}

void SectorDataFixture::addSector(const std::string& name, const std::vector<std::string>& codes, int opType) {
    EXPECT_TRUE(m_server->addSector(name, codes, opType, 1, kdservice::ConnectionPtr()));
}

}  // namespace tickhub_test
