#pragma once
// For tests of the sector handlers: an installation tree of its own (edition "hov", so the data
// root is the tree's root), a quote server over no RPC server whose handlers the tests call
// directly, and a data-source sector backend that answers what the test sets.
#include "WorkingFolder.h"
#include "feedwell/SectorData.h"
#include "ipythonapiserver.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tickhub_test {

class FakeSectorBackend : public kolm::SectorBackend {
public:
    // What it answers; set before the calls.
    std::map<std::string, kolm::InstrumentList> m_markets;
    std::map<std::string, std::vector<std::string>> m_sectors;
    kolm::InstrumentList m_historyContracts;  // listed once "HISC" has been downloaded
    kolm::HistorySectors m_historySectors;    // what sorting any list gives
    std::string m_dataDir;

    void getStockListByMarket(const std::string& market, kolm::InstrumentList& details) override;
    void getSectorStockList(const std::string& sector, std::vector<std::string>& codes, bool refresh) override;
    void downAllSectorData() override { record("downAllSectorData"); }
    void downSectorStock(const kdservice::RPCFinanceDataParam* param, const kolm::DownloadProgress& progress) override;
    void downloadHistoryContracts(const std::string& key) override;
    void getAllHistoryContractsList(kolm::InstrumentList& list) override;
    void incrementGenerateHistorySectorList(kolm::InstrumentList list, kolm::HistorySectors& sectors) override;
    std::string getAppDataDir() override { return m_dataDir; }

    // The operations called, in order, with their arguments: "getSectorStockList SH false".
    std::vector<std::string> calls();

private:
    void record(const std::string& call);

    std::mutex m_lock;  // m_calls, m_bDownloaded
    std::vector<std::string> m_calls;
    bool m_bDownloaded = false;
};

// A contract record of the data source.
std::shared_ptr<kdservice::CInstrumentDetail> contract(const std::string& exchange, const std::string& instrument,
                                                       const std::string& uniCode = std::string());

class SectorDataFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The data root, and a file under it written with its missing folders / read back ("" when
    // it cannot be read).
    std::string root() const { return m_folder.bin() + "/.."; }
    void write(const std::string& path, const std::string& content) const;
    std::string read(const std::string& path) const;

    // The handlers' answers.
    std::vector<std::string> sectorList();
    std::vector<std::string> stockList(const std::string& sectorName);
    std::map<std::string, double> weights(const std::string& indexCode);
    void addSector(const std::string& name, const std::vector<std::string>& codes, int opType = 0);

    WorkingFolder m_folder{"[rpc]\nauth=0\n"};
    std::shared_ptr<FakeSectorBackend> m_backend = std::make_shared<FakeSectorBackend>();
    boost::shared_ptr<se::IPythonApiServer> m_server;
};

}  // namespace tickhub_test
