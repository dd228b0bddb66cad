#pragma once
// The host stand-in's reference data for the data-source library (feedwell/ReferenceData.h), from
// the sample files: the instrument records of the markets' instrument lists, the ETF lists of the
// folder "etfs" and the financial values of "financial/values.csv" (SampleSeries.h), as field
// series and as whole tables.
#include "SampleSeries.h"

#include "feedwell/ReferenceData.h"

#include <map>
#include <string>
#include <vector>

namespace host {

class SampleReferenceBackend final : public kolm::ReferenceBackend {
public:
    SampleReferenceBackend(std::map<std::string, std::map<std::string, SampleInstrument>> instruments,
                           std::vector<kdservice::ETFDetail> etfs, SampleFinancials financials);

    // A new record of the listed instrument on each call; empty for one the samples do not list.
    std::shared_ptr<kdservice::CInstrumentDetail> getInstrumentDetail(const std::string& market,
                                                                      const std::string& code) override;
    // New copies of the sample lists, in file order.
    kolm::ETFDetailList getETFDetails() override;
    // The table's values of the stock, one row per report period in ascending order: the numeric
    // columns "reportTime" and "announceTime" (epoch ms) and then the table's columns by name (NaN
    // where a period has no value of the column); no text columns. Only the periods whose report
    // time ("report_time") or announcement time (any other report type) lies in the range. False
    // for a table the samples have no value of.
    bool getFinancialTable(const se::FinancialDataParam& param, kolm::FinancialTable& table) override;
    void getFinanceSeries(const std::string& table, const std::string& column, const std::string& market,
                          const std::string& code, kolm::FinanceSeries& series) override;

private:
    // Never changed after construction.
    const std::map<std::string, std::map<std::string, SampleInstrument>> m_instruments;
    const std::vector<kdservice::ETFDetail> m_etfs;
    const SampleFinancials m_financials;
};

}  // namespace host
