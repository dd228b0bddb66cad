/*
 * Answers instrument, ETF and financial lookups from in-memory samples that the constructor takes
 * over and no method changes, so calls need no particular order. Instrument and ETF answers are
 * records built anew for the caller. Financial values come out either as a table, pivoted from
 * stored columns to one row per report period, or as one column's series through
 * financialRecordsOf.
 */
#include "SampleReferenceBackend.h"

#include <boost/make_shared.hpp>

#include <limits>
#include <utility>

namespace host {

SampleReferenceBackend::SampleReferenceBackend(std::map<std::string, std::map<std::string, SampleInstrument>> instruments,
                                               std::vector<kdservice::ETFDetail> etfs, SampleFinancials financials)
    : m_instruments(std::move(instruments)), m_etfs(std::move(etfs)), m_financials(std::move(financials)) {}

std::shared_ptr<kdservice::CInstrumentDetail> SampleReferenceBackend::getInstrumentDetail(const std::string& market,
                                                                                         const std::string& code) {
    const auto listed = m_instruments.find(market);
    if (listed == m_instruments.end()) return {};
    const auto found = listed->second.find(code);
    return found == listed->second.end() ? nullptr : instrumentDetailOf(market, found->second);
}

kolm::ETFDetailList SampleReferenceBackend::getETFDetails() {
    kolm::ETFDetailList etfs;
    for (const kdservice::ETFDetail& etf : m_etfs) etfs.push_back(boost::make_shared<kdservice::ETFDetail>(etf));
    return etfs;
}

bool SampleReferenceBackend::getFinancialTable(const se::FinancialDataParam& param, kolm::FinancialTable& table) {
    // The values are keyed {market, code, table, column}: the table's columns follow one another.
    struct Period {
        int64_t announceTime = 0;
        std::map<std::string, double> values;
    };
    std::map<int64_t, Period> periods;  // by report time
    std::vector<std::string> columns;
    // A three-part key sorts just before the four-part keys that begin with it, so lower_bound
    // lands on the table's first column, and the loop ends at the first key of another table.
    for (auto it = m_financials.lower_bound({param.market, param.code, param.tableName});
         it != m_financials.end() && it->first.size() == 4 && it->first[0] == param.market &&
         it->first[1] == param.code && it->first[2] == param.tableName;
         ++it) {
        columns.push_back(it->first[3]);
        for (const SampleFinancialValue& value : it->second) {
            // Creates the period on first sight, so values of different columns with one report
            // time meet in one row. The announcement time kept is the one written last.
            Period& period = periods[value.reportTime];
            period.announceTime = value.announceTime;
            period.values[it->first[3]] = value.value;
        }
    }
    // table has not been touched up to here. Past this point the answer is true, even when the
    // range below leaves no rows.
    if (columns.empty()) return false;
    table = kolm::FinancialTable();
    table.numericNames = {"reportTime", "announceTime"};
    table.numericNames.insert(table.numericNames.end(), columns.begin(), columns.end());
    for (const auto& [reportTime, period] : periods) {
        const int64_t time = param.reportType == "report_time" ? reportTime : period.announceTime;
        // Both ends of the range are inclusive.
        if (time < param.startTime || time > param.endTime) continue;
        std::vector<double> row = {static_cast<double>(reportTime), static_cast<double>(period.announceTime)};
        // Walks the table's columns, not the period's own values, so each row has two cells more
        // than columns and lines up with numericNames.
        for (const std::string& column : columns) {
            const auto value = period.values.find(column);
            row.push_back(value == period.values.end() ? std::numeric_limits<double>::quiet_NaN() : value->second);
        }
        table.numericRows.push_back(std::move(row));
    }
    return true;
}

void SampleReferenceBackend::getFinanceSeries(const std::string& table, const std::string& column,
                                              const std::string& market, const std::string& code,
                                              kolm::FinanceSeries& series) {
    financialRecordsOf(m_financials, table, column, market, code, series);
}

}  // namespace host
