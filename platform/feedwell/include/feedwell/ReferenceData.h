#pragma once
// The data-source library's reference data: instrument records, the security-type test, the ETF
// lists and the financial figures (whole tables and single-field series). What stands behind it
// is one process-wide backend that the host installs (a test installs its own); without one there
// is no instrument, no ETF and no figure. The security-type test is the classifier's
// (utils/StockTypeCenter.h). Every function may be called from any thread at once.
#include "feedwell/ETFDetail.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kdservice {
class CInstrumentDetail;
}  // namespace kdservice

namespace se {

// The request of one financial table of one stock. Times in epoch ms; the report type
// "report_time" reads the range by report period, any other by announcement time.
struct FinancialDataParam {
    std::string market;
    std::string code;
    std::string tableName;
    int64_t startTime = 0;
    int64_t endTime = 0;
    std::string reportType;
};

}  // namespace se

namespace kolm {

using ETFDetailList = std::vector<boost::shared_ptr<kdservice::ETFDetail>>;
// A field's values: one time (the report period) -> (the other time, the announcement; value).
using FinanceSeries = std::map<int64_t, std::pair<int64_t, double>>;

// One financial table: its numeric and text columns and rows, a row holding one value per column
// of its kind.
struct FinancialTable {
    std::vector<std::string> numericNames;
    std::vector<std::vector<double>> numericRows;
    std::vector<std::string> textNames;
    std::vector<std::vector<std::string>> textRows;
};

class ReferenceBackend {
public:
    virtual ~ReferenceBackend() = default;

    // A new record of the instrument; empty when the backend does not know it.
    virtual std::shared_ptr<kdservice::CInstrumentDetail> getInstrumentDetail(const std::string& market,
                                                                              const std::string& code) = 0;
    // The lists of every ETF the backend knows.
    virtual ETFDetailList getETFDetails() = 0;
    // The table of the request; false when the backend has no such table of the stock.
    virtual bool getFinancialTable(const se::FinancialDataParam& param, FinancialTable& table) = 0;
    // Adds the values of the field (table, column) of the instrument; nothing for a field it lacks.
    virtual void getFinanceSeries(const std::string& table, const std::string& column, const std::string& market,
                                  const std::string& code, FinanceSeries& series) = 0;
};

// Replaces the backend (empty: none).
void installReferenceBackend(std::shared_ptr<ReferenceBackend> backend);
// The backend, empty while none is installed.
std::shared_ptr<ReferenceBackend> referenceBackend();

// The backend's operations, answered as described above when none is installed.
std::shared_ptr<kdservice::CInstrumentDetail> getCInstrumentDetailPtr(const std::string& market,
                                                                      const std::string& code);
bool isTypedStock(int type, const std::string& market, const std::string& code);
ETFDetailList getETFDetailStockList();
// Replaces the four outputs by the table of the request; false, outputs untouched, without one.
bool getFinancialData(const se::FinancialDataParam& param, std::vector<std::string>& numericNames,
                      std::vector<std::vector<double>>& numericRows, std::vector<std::string>& textNames,
                      std::vector<std::vector<std::string>>& textRows);
// Adds the field's values to series; flag 0 asks for every value (the only flag the backend knows).
void getFinanceData(const std::string& table, const std::string& column, int flag, const std::string& market,
                    const std::string& code, FinanceSeries& series);

}  // namespace kolm
