/*
 * Answers reference questions about instruments, funds and finance tables through one replaceable
 * backend held in an atomic slot. Each backend query takes its own shared pointer to it first, so
 * a swap on another thread cannot destroy it during the call. Without a backend the answers are
 * null, empty or false, and nothing is logged.
 */
#include "feedwell/ReferenceData.h"

#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <utility>

namespace kolm {
namespace {

std::shared_ptr<ReferenceBackend>& backend() {
    static std::shared_ptr<ReferenceBackend> current;  // read and written with the atomic functions
    return current;
}

}  // namespace

void installReferenceBackend(std::shared_ptr<ReferenceBackend> installed) {
    std::atomic_store(&backend(), std::move(installed));
}

std::shared_ptr<ReferenceBackend> referenceBackend() { return std::atomic_load(&backend()); }

std::shared_ptr<kdservice::CInstrumentDetail> getCInstrumentDetailPtr(const std::string& market,
                                                                      const std::string& code) {
    const auto installed = referenceBackend();
    return installed ? installed->getInstrumentDetail(market, code) : nullptr;
}

bool isTypedStock(int type, const std::string& market, const std::string& code) {
    // Stock types come from the process-wide type center, so this answer does not depend on a
    // backend being installed.
    return utils::CSingletonT<kdservice::StockTypeCenter>::instance()->isTypedStock(type, market, code);
}

ETFDetailList getETFDetailStockList() {
    const auto installed = referenceBackend();
    return installed ? installed->getETFDetails() : ETFDetailList();
}

bool getFinancialData(const se::FinancialDataParam& param, std::vector<std::string>& numericNames,
                      std::vector<std::vector<double>>& numericRows, std::vector<std::string>& textNames,
                      std::vector<std::vector<std::string>>& textRows) {
    const auto installed = referenceBackend();
    FinancialTable table;
    // The result is gathered in a local table, so on false the caller's four vectors keep what
    // they held. On success the moves below replace their old contents rather than append to them.
    if (!installed || !installed->getFinancialTable(param, table)) return false;
    numericNames = std::move(table.numericNames);
    numericRows = std::move(table.numericRows);
    textNames = std::move(table.textNames);
    textRows = std::move(table.textRows);
    return true;
}

// The unnamed int is accepted but has no effect on the query. Without a backend, series is left as
// it was, so callers cannot tell that case from a backend that added nothing.
void getFinanceData(const std::string& table, const std::string& column, int, const std::string& market,
                    const std::string& code, FinanceSeries& series) {
    if (const auto installed = referenceBackend()) installed->getFinanceSeries(table, column, market, code, series);
}

}  // namespace kolm
