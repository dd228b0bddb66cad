// The data-source library's sector data: answered by the backend the host installs, and as an
// empty data source without one.
#include "feedwell/SectorData.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(SectorData, WithoutABackendListsAreEmptyAndDownloadsWarn) {
    // The backend is shared by the process, so an earlier test's one must not answer here.
    kolm::installSectorBackend(nullptr);
    kolm::InstrumentList list;
    kolm::getStockListByMarket("SH", list);
    kolm::getAllHistoryContractsList(list);
    EXPECT_TRUE(list.empty());
    // Filled beforehand to show that a query without a backend leaves the list alone instead of
    // clearing it.
    std::vector<std::string> codes{"kept"};
    kolm::getSectorStockList("A", codes, false);
    EXPECT_EQ(codes, std::vector<std::string>{"kept"});
    kolm::HistorySectors sectors;
    kolm::incrementGenerateHistorySectorList(list, sectors);
    EXPECT_TRUE(sectors.empty());
    EXPECT_EQ(kolm::getAppDataDir(), "");
    // Capturing starts after the queries and just before the three downloads, so the count below
    // is one warning for each download call.
    utils::ScopedLogCapture log;
    kolm::downAllSectorData();
    kolm::downSectorStock(nullptr, {});
    kolm::downloadHistoryContracts("HISC");
    EXPECT_EQ(log.matching("no sector data backend, nothing downloaded").size(), 3u);
}

// Leaves a trace of each call, in the list of calls or in the caller's output, so the test can
// tell which method was reached and with which arguments.
class OneSectorBackend : public kolm::SectorBackend {
public:
    std::vector<std::string> calls;
    void getStockListByMarket(const std::string& market, kolm::InstrumentList&) override { calls.push_back(market); }
    void getSectorStockList(const std::string& sector, std::vector<std::string>& codes, bool refresh) override {
        // The sign carries the refresh flag into the result: sector "A" with refresh gives "A+",
        // without it "A-".
        codes.push_back(sector + (refresh ? "+" : "-"));
    }
    void downAllSectorData() override { calls.push_back("all"); }
    void downSectorStock(const kdservice::RPCFinanceDataParam*, const kolm::DownloadProgress& progress) override {
        // Tells whether a usable callback arrived, without calling it.
        calls.push_back(progress ? "weights with progress" : "weights");
    }
    void downloadHistoryContracts(const std::string& key) override { calls.push_back(key); }
    void getAllHistoryContractsList(kolm::InstrumentList&) override { calls.push_back("contracts"); }
    void incrementGenerateHistorySectorList(kolm::InstrumentList list, kolm::HistorySectors& sectors) override {
        // Hands the incoming list straight back, so the size found under "S" shows that the list
        // was passed on whole.
        sectors["S"] = list;
    }
    std::string getAppDataDir() override { return "/data"; }
};

TEST(SectorData, TheInstalledBackendAnswers) {
    // The test keeps its own pointer of the concrete type, since the list of calls is not part of
    // the interface it installs.
    const auto backend = std::make_shared<OneSectorBackend>();
    kolm::installSectorBackend(backend);
    // Two default-made entries; this backend does not change the list, so 2 is also the size
    // expected under "S" at the end.
    kolm::InstrumentList list(2);
    kolm::getStockListByMarket("SH", list);
    kolm::getAllHistoryContractsList(list);
    std::vector<std::string> codes;
    kolm::getSectorStockList("A", codes, true);
    kolm::downAllSectorData();
    kolm::downSectorStock(nullptr, [](int, int, std::string) {});
    kolm::downloadHistoryContracts("HISC");
    kolm::HistorySectors sectors;
    kolm::incrementGenerateHistorySectorList(list, sectors);
    // Also checks the order of the calls. The methods that answer through an output or a return
    // value do not appear here and are checked separately.
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"SH", "contracts", "all", "weights with progress", "HISC"}));
    EXPECT_EQ(codes, std::vector<std::string>{"A+"});
    EXPECT_EQ(sectors["S"].size(), 2u);
    EXPECT_EQ(kolm::getAppDataDir(), "/data");
    kolm::installSectorBackend(nullptr);
}

}  // namespace
