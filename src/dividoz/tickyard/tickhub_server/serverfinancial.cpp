// The financial data queries of the quote server: whole financial tables and single-field series
// of the data source, field series of the quote source limited to a date range, and the corporate
// actions of a stock. They answer at once and keep nothing between calls.
#include "ipythonapiserver.h"

#include "codetext.h"
#include "feedwell/ReferenceData.h"
#include "quoter/IQuoteSub.h"
#include "quoter/TimeSeq.h"
#include "rpcvalues.h"
#include "serverlog.h"
#include "timetext.h"
#include "utils/DateTime.h"
#include "utils/Log.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace se {
namespace {

using kdservice::writeResult;

constexpr const char* kReportTime = "report_time";
constexpr long long kDayMs = 86400000;
constexpr int kKLineMetaId = 3001;

// A time text of the client, or the open end of the range when it is empty. False for a text that
// is no time.
bool rangeEnd(const std::string& text, bool isEnd, long long& ms) {
    if (text.empty()) {
        ms = isEnd ? quoter::TimeSeq::TIME_LASTED.m_nTime : quoter::TimeSeq::TIME_START2.m_nTime;
        return true;
    }
    return parseTimeText(text, isEnd, ms);
}

// Which of a value's two times orders and limits it: the series key by report period, otherwise
// the announcement time.
int64_t timeOf(const kolm::FinanceSeries::value_type& element, const std::string& reportType) {
    return reportType == kReportTime ? element.first : element.second.first;
}

// Writes the table's rows "0", "1", ...: the numeric and the text rows side by side. A row whose
// values and column names differ in number pairs them up to the shorter of the two.
void writeTableRows(bson::BSONObjBuilder& table, const std::vector<std::string>& numericNames,
                    const std::vector<std::vector<double>>& numericRows, const std::vector<std::string>& textNames,
                    const std::vector<std::vector<std::string>>& textRows) {
    const std::size_t rows = std::max(numericRows.size(), textRows.size());
    for (std::size_t i = 0; i < rows; ++i) {
        bson::BSONObjBuilder row(table.subobjStart(std::to_string(i)));
        if (i < numericRows.size())
            for (std::size_t c = 0; c < std::min(numericNames.size(), numericRows[i].size()); ++c)
                writeResult(row, numericNames[c].c_str(), numericRows[i][c]);
        if (i < textRows.size())
            for (std::size_t c = 0; c < std::min(textNames.size(), textRows[i].size()); ++c)
                writeResult(row, textNames[c].c_str(), textRows[i][c]);
    }
}

// The fields of the TABLE.FIELD entries gathered by table and time: (field, value) in entry order.
using FieldRows = std::map<std::string, std::map<int64_t, std::vector<std::pair<std::string, double>>>>;

void writeFieldTables(bson::BSONObjBuilder& stock, const FieldRows& tables, const std::string& reportType) {
    for (const auto& [tableName, times] : tables) {
        bson::BSONObjBuilder table(stock.subobjStart(tableName));
        std::size_t number = 0;
        for (const auto& [time, fields] : times) {
            bson::BSONObjBuilder row(table.subobjStart(std::to_string(number++)));
            writeResult(row, reportType.c_str(), static_cast<long long>(time));
            for (const auto& [field, value] : fields) writeResult(row, field.c_str(), value);
        }
    }
}

}  // namespace

bool IPythonApiServer::getFinancialData(const Texts& stockList, const Texts& tableList, std::string startDate,
                                        std::string endDate, std::string reportType, bson::BSONObj& result, long long,
                                        kdservice::ConnectionPtr) {
    long long start = 0, end = 0;
    if (!rangeEnd(startDate, false, start)) start = quoter::TimeSeq::TIME_START2.m_nTime;
    if (!rangeEnd(endDate, true, end)) end = quoter::TimeSeq::TIME_LASTED.m_nTime;
    bson::BSONObjBuilder stocks;
    for (const std::string& stockText : stockList) {
        std::string market, code;
        if (!splitCodeMarket(stockText, market, code)) continue;
        bson::BSONObjBuilder stock(stocks.subobjStart(stockText));
        std::vector<std::string> fieldEntries;
        for (const std::string& entry : tableList) {
            if (entry.find('.') != std::string::npos) {
                fieldEntries.push_back(entry);
                continue;
            }
            bson::BSONObjBuilder table(stock.subobjStart(entry));
            const FinancialDataParam param{market, code, entry, start, end, reportType};
            std::vector<std::string> numericNames, textNames;
            std::vector<std::vector<double>> numericRows;
            std::vector<std::vector<std::string>> textRows;
            if (kolm::getFinancialData(param, numericNames, numericRows, textNames, textRows))
                writeTableRows(table, numericNames, numericRows, textNames, textRows);
        }
        // The field series are not limited by the range.
        FieldRows fieldTables;
        for (const std::string& entry : fieldEntries) {
            const std::size_t dot = entry.find('.');
            const std::string tableName = entry.substr(0, dot), field = entry.substr(dot + 1);
            kolm::FinanceSeries series;
            kolm::getFinanceData(tableName, field, 0, market, code, series);
            for (const auto& element : series)
                fieldTables[tableName][timeOf(element, reportType)].emplace_back(field, element.second.second);
        }
        writeFieldTables(stock, fieldTables, reportType);
    }
    result = stocks.obj();
    return true;
}

// A field or stock that is not A.B, an empty stock list or a start after the end answers an
// empty result: the client waits for an answer to every request.
bool IPythonApiServer::getRawFinancialData(const Texts& fieldList, const Texts& stockList, std::string startDate,
                                           std::string endDate, std::string reportType, FinancialTable& result,
                                           long long, kdservice::ConnectionPtr) {
    std::vector<std::pair<std::string, std::string>> fields, stocks;  // (table, field), (code, market)
    for (const std::string& entry : fieldList) {
        std::string field, table;
        if (!splitCodeMarket(entry, field, table)) return true;
        fields.emplace_back(table, field);
    }
    for (const std::string& entry : stockList) {
        std::string market, code;
        if (!splitCodeMarket(entry, market, code)) return true;
        stocks.emplace_back(code, market);
    }
    const long long start = utils::dateToSeconds(startDate) * 1000, end = utils::dateToSeconds(endDate) * 1000;
    if (stocks.empty() || start > end) return true;
    const std::shared_ptr<quoter::IQuoteSub> source = quoteSubscriber();
    if (!source) {
        KD_LOG_WARN(serverLogger(), "IPythonApiServer::getRawFinancialData: no quote source, no values");
        return true;
    }
    for (const auto& [code, market] : stocks) {
        std::map<std::string, std::map<long long, double>> stockValues;
        for (const auto& [table, field] : fields) {
            kolm::FinanceSeries series;
            source->getFinanceData(table, field, 0, market, code, series);
            std::map<long long, double>& values = stockValues[table + "." + field];
            for (const auto& element : series) {
                const int64_t time = timeOf(element, reportType);
                if (start <= time && time <= end) values[time] = element.second.second;
            }
        }
        result[code + "." + market] = std::move(stockValues);
    }
    return true;
}

bool IPythonApiServer::getDividFactors(std::string stockCode, std::string startTime, std::string endTime,
                                       bson::BSONObj& result, long long, kdservice::ConnectionPtr) {
    quoter::TSMetaInfo meta;
    if (!splitCodeMarket(stockCode, meta.m_strMarket, meta.m_strCode)) return true;
    meta.m_nMetaId = kKLineMetaId;
    meta.m_nPeriod = kDayMs;
    long long start = 0, end = 0;
    if (!rangeEnd(startTime, false, start) || !rangeEnd(endTime, true, end)) return true;
    const std::shared_ptr<quoter::IQuoteSub> source = quoteSubscriber();
    if (!source) {
        KD_LOG_WARN(serverLogger(), "IPythonApiServer::getDividFactors {}: no quote source, no actions", stockCode);
        return true;
    }
    const std::vector<std::shared_ptr<quoter::DividendRecord>> records = source->getDividendFactors(meta);
    if (start > end) return true;
    const auto timeBefore = [](const std::shared_ptr<quoter::DividendRecord>& record, long long time) {
        return !record || record->time < time;
    };
    const auto from = std::lower_bound(records.begin(), records.end(), start, timeBefore);
    const auto to = std::upper_bound(from, records.end(), end, [](long long time, const auto& record) {
        return record && time < record->time;
    });
    bson::BSONObjBuilder actions;
    for (auto it = from; it != to; ++it) {
        if (!*it) continue;
        const quoter::DividendRecord& action = **it;
        bson::BSONObjBuilder entry(actions.subobjStart(formatTimeByPeriod(action.time, kDayMs)));
        writeResult(entry, "time", static_cast<long long>(action.time));
        writeResult(entry, "interest", action.interest);
        writeResult(entry, "stockBonus", action.stockBonus);
        writeResult(entry, "stockGift", action.stockGift);
        writeResult(entry, "allotNum", action.allotNum);
        writeResult(entry, "allotPrice", action.allotPrice);
        writeResult(entry, "gugai", static_cast<int>(action.gugai));
        writeResult(entry, "dr", action.dr);
    }
    result = actions.obj();
    return true;
}

}  // namespace se
