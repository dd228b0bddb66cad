// The financial data queries: whole tables and field series of the data source, field series of
// the quote source limited to a date range, and the corporate actions of a stock.
#include "ReferenceDataFixture.h"

#include "utils/DateTime.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tickhub_test {
namespace {

using bson::fromjson;

bson::BSONObj texts(const std::vector<std::string>& list) {
    bson::BSONArrayBuilder array;
    for (const std::string& text : list) array.append(text);
    return array.arr();
}

bson::BSONObj financialParams(const std::vector<std::string>& stocks, const std::vector<std::string>& tables,
                              const std::string& start, const std::string& end, const std::string& reportType) {
    bson::BSONObjBuilder params;
    params.appendArray("stockList", texts(stocks));
    params.appendArray("tableList", texts(tables));
    params.append("startDate", start);
    params.append("endDate", end);
    params.append("reportType", reportType);
    return params.obj();
}

bson::BSONObj rawParams(const std::vector<std::string>& fields, const std::vector<std::string>& stocks,
                        const std::string& start, const std::string& end, const std::string& reportType) {
    bson::BSONObjBuilder params;
    params.appendArray("fieldList", texts(fields));
    params.appendArray("stockList", texts(stocks));
    params.append("startDate", start);
    params.append("endDate", end);
    params.append("reportType", reportType);
    return params.obj();
}

// A bare 100 in the JSON would be read as a 32-bit number and fail the byte comparison;
// longText(100) gives {"$numberLong": "100"}, which is read as 64-bit.
std::string longText(long long value) { return R"({"$numberLong": ")" + std::to_string(value) + R"("})"; }

class FinancialQueries : public ReferenceDataFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ReferenceDataFixture::SetUp());
        // Three numeric rows and one text row; the second numeric row is one value short.
        m_reference->m_tables[{"SH", "600000", "T1"}] = {
            {"a", "b"}, {{1, 2}, {3}, {5, 6}}, {"currency"}, {{"CNY"}}};
        // Series key -> (announcement time, value).
        m_reference->m_series[{"T2", "F1", "SH", "600000"}] = {{300, {20, 1.5}}, {100, {30, 2.5}}};
        // Shares key 100 with F1 but has nothing at 300, so one merged row holds both fields and
        // the other only F1. F1 lists 300 before 100 to show that the rows get sorted.
        m_reference->m_series[{"T2", "F2", "SH", "600000"}] = {{100, {30, 7.0}}};
    }
};

// "000001" has no market and is missing from the result, while the other stock is still answered.
// The single text row joins numeric row 0, so only that row has a currency; the short row 1 has
// just "a". Field rows merge by key: 100 gives F1 2.5 and F2 7.0, 300 gives F1 1.5.
TEST_F(FinancialQueries, TablesAndFieldSeriesOfEachStockThatIsCodeDotMarket) {
    const bson::BSONObj params =
        financialParams({"600000.SH", "000001"}, {"T1", "T2.F1", "T2.F2"}, "", "", "report_time");
    const std::string expected = R"({"result": {"600000.SH": {
        "T1": {"0": {"a": 1.0, "b": 2.0, "currency": "CNY"}, "1": {"a": 3.0}, "2": {"a": 5.0, "b": 6.0}},
        "T2": {"0": {"report_time": )" + longText(100) + R"(, "F1": 2.5, "F2": 7.0},
               "1": {"report_time": )" + longText(300) + R"(, "F1": 1.5}}}}})";
    EXPECT_TRUE(sameBytes(resultOf("getFinancialData", params), fromjson(expected)));
}

// Announcement 20 belongs to key 300 and 30 to key 100, so this order is the reverse of the one by
// report_time. The row's time field is named by the report type of the request.
TEST_F(FinancialQueries, AnyOtherReportTypeOrdersTheFieldRowsByTheAnnouncementAndNamesTheirTime) {
    const bson::BSONObj params = financialParams({"600000.SH"}, {"T2.F1", "T2.F2"}, "", "", "");
    const std::string expected = R"({"result": {"600000.SH": {
        "T2": {"0": {"": )" + longText(20) + R"(, "F1": 1.5},
               "1": {"": )" + longText(30) + R"(, "F1": 2.5, "F2": 7.0}}}}})";
    EXPECT_TRUE(sameBytes(resultOf("getFinancialData", params), fromjson(expected)));
}

TEST_F(FinancialQueries, TheTablesAreAskedWithTheRangeAndATableTheSourceLacksIsEmpty) {
    // The same stock twice must be answered twice. BSON allows repeated field names, so the result
    // cannot be gathered in a map by stock.
    const bson::BSONObj params = financialParams({"600000.SH", "600000.SH"}, {"T9"}, "20250101", "20251231", "x");
    EXPECT_TRUE(sameBytes(resultOf("getFinancialData", params),
                          fromjson(R"({"result": {"600000.SH": {"T9": {}}, "600000.SH": {"T9": {}}}})")));
    const se::FinancialDataParam asked = m_reference->tableAsks().front();
    EXPECT_EQ(asked.market, "SH");
    EXPECT_EQ(asked.code, "600000");
    EXPECT_EQ(asked.tableName, "T9");
    EXPECT_EQ(asked.startTime, utils::timeToMilliseconds(20250101, 0));
    // 86399999 ms is one day less one millisecond, which takes the end to the last moment of 31
    // December.
    EXPECT_EQ(asked.endTime, utils::timeToMilliseconds(20251231, 0) + 86399999);
    EXPECT_EQ(asked.reportType, "x");

    // Dates that are no time widen the range to its open ends.
    resultOf("getFinancialData", financialParams({"600000.SH"}, {"T9"}, "2025", "tomorrow", ""));
    EXPECT_EQ(m_reference->tableAsks().back().startTime, 0);
    EXPECT_EQ(m_reference->tableAsks().back().endTime, LLONG_MAX);
}

class RawFinancialData : public FinancialQueries {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FinancialQueries::SetUp());
        // 2025-01-01, 2025-03-31 and 2025-06-30 as report periods, each announced a month later.
        m_quotes->m_financials[{"Income", "net_profit", "SH", "600000"}] = {
            {day(20250101), {day(20250201), 1.0}}, {day(20250331), {day(20250430), 2.0}},
            {day(20250630), {day(20250730), 3.0}}};
    }
    // The start of the given day in milliseconds; the values below lie exactly on it, so they test
    // whether the range ends are included.
    static long long day(int date) { return utils::timeToMilliseconds(date, 0); }
};

// A stock is followed by its field list, and a field by one flat list of time, value, time, value.
// By report time, 1 January to 31 March takes values 1.0 and 2.0; by announcement, 1 February to
// 30 April takes the same two, each time with both ends included. Fields come back sorted, Balance
// before Income, whatever the request's order. One stock without a market empties the whole
// answer, unlike getFinancialData, which leaves out just that stock.
TEST_F(RawFinancialData, TheValuesWithinTheDatesBothIncludedByTheChosenTime) {
    struct Case {
        const char* what;
        bson::BSONObj params;
        std::string result;
    };
    const std::string netProfit = R"("Income.net_profit")";
    const Case cases[] = {
        {"by report time, the ends included",
         rawParams({"Income.net_profit"}, {"600000.SH"}, "20250101", "20250331", "report_time"),
         R"({"result": ["600000.SH", [)" + netProfit + ", [" + longText(day(20250101)) + ", 1.0, " +
             longText(day(20250331)) + ", 2.0]]]}"},
        {"by announcement time",
         rawParams({"Income.net_profit"}, {"600000.SH"}, "20250201", "20250430", "announce"),
         R"({"result": ["600000.SH", [)" + netProfit + ", [" + longText(day(20250201)) + ", 1.0, " +
             longText(day(20250430)) + ", 2.0]]]}"},
        {"a stock and a field without values",
         rawParams({"Income.net_profit", "Balance.total"}, {"000001.SZ"}, "20250101", "20251231", "report_time"),
         R"({"result": ["000001.SZ", ["Balance.total", [], "Income.net_profit", []]]})"},
        {"no field", rawParams({}, {"600000.SH"}, "20250101", "20251231", ""),
         R"({"result": ["600000.SH", []]})"},
        // Refused requests answer an empty result.
        {"a stock without a market", rawParams({"Income.net_profit"}, {"600000.SH", "600000"}, "20250101",
                                               "20251231", ""),
         R"({"result": []})"},
        {"a field without a table", rawParams({"net_profit"}, {"600000.SH"}, "20250101", "20251231", ""),
         R"({"result": []})"},
        {"no stock", rawParams({"Income.net_profit"}, {}, "20250101", "20251231", ""), R"({"result": []})"},
        {"start after the end", rawParams({"Income.net_profit"}, {"600000.SH"}, "20250401", "20250331", "report_time"),
         R"({"result": []})"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameBytes(resultOf("getRawFinancialData", c.params), fromjson(c.result))) << c.what;
}

// The server was started with a quote source, and the test takes it away before asking. The client
// gets an ordinary empty answer, so the warning is the only sign of the cause.
TEST_F(RawFinancialData, WithoutAQuoteSourceTheResultIsEmptyWithAWarning) {
    utils::ScopedLogCapture log;
    server().setQuoteSubscriber(nullptr);
    EXPECT_TRUE(sameBytes(resultOf("getRawFinancialData", rawParams({"Income.net_profit"}, {"600000.SH"}, "20250101",
                                                                     "20251231", "report_time")),
                          fromjson(R"({"result": []})")));
    // Fatal, because the next line reads the first entry of a list that would otherwise be empty.
    ASSERT_EQ(log.matching("getRawFinancialData: no quote source").size(), 1u);
    EXPECT_EQ(log.matching("getRawFinancialData")[0].level, log4cxx::Level::WARN_INT);
}

class DividFactors : public RawFinancialData {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RawFinancialData::SetUp());
        // The actions sit on both sides of each end of 2020: the last millisecond of 2019 and the
        // first of 2020, the last of 2020 and the first of 2021. The two equal times in July show
        // that actions of the same day are not merged.
        for (long long time : {day(20191231) + 86399999, day(20200101), day(20200701), day(20200701),
                               day(20201231) + 86399999, day(20210101)}) {
            auto action = std::make_shared<quoter::DividendRecord>();
            action->time = time;
            action->interest = 0.5;
            action->gugai = 1;
            action->dr = 1.05;
            m_quotes->m_dividends.push_back(action);
        }
    }
    // Collects the field names in the order of the answer and keeps repeated ones, so both order
    // and duplicates can be compared.
    std::vector<std::string> datesOf(const std::string& start, const std::string& end, const char* stock = "600000.SH") {
        bson::BSONObjBuilder params;
        params.append("stockCode", stock);
        params.append("startTime", start);
        params.append("endTime", end);
        std::vector<std::string> dates;
        for (bson::BSONObjIterator it(resultOf("getDividFactors", params.obj())["result"].Obj()); it.more();)
            dates.push_back(it.next().fieldName());
        return dates;
    }
};

// An eight-digit end covers the whole day, so "20201231" includes the action at 23:59:59.999. The
// fourteen-digit "20201231235959" stops at .000 and leaves it out, just as a start one second
// after midnight leaves out 1 January. An empty side is open, while a date of four or six digits,
// or a start after the end, gives no action.
TEST_F(DividFactors, TheActionsOfTheRangeKeyedByDate) {
    using Dates = std::vector<std::string>;
    struct Case {
        const char* start;
        const char* end;
        Dates dates;
    };
    const Case cases[] = {
        {"20200101", "20201231", {"20200101", "20200701", "20200701", "20201231"}},
        {"20200101000001", "20201231235959", {"20200701", "20200701"}},
        {"", "20200101", {"20191231", "20200101"}},
        {"20201231", "", {"20201231", "20210101"}},
        {"2020", "20201231", {}},
        {"20200101", "202012", {}},
        {"20201231", "20200101", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(datesOf(c.start, c.end), c.dates) << c.start << " " << c.end;
    EXPECT_TRUE(datesOf("", "", "600000").empty());

    // Actions are asked for by instrument with the daily metadata numbers; the date range is not
    // part of what is checked here.
    const quoter::TSMetaInfo asked = m_quotes->dividendAsks().front();
    EXPECT_EQ(asked.m_strMarket, "SH");
    EXPECT_EQ(asked.m_strCode, "600000");
    EXPECT_EQ(asked.m_nMetaId, 3001);
    EXPECT_EQ(asked.m_nPeriod, 86400000);
}

// Fields that were not set appear as 0.0 and are not left out. gugai is an integer while the
// others are doubles, and the byte comparison would catch a change of type or order.
TEST_F(DividFactors, AnActionHasItsFieldsInTheClientsOrderAndTypes) {
    bson::BSONObjBuilder params;
    params.append("stockCode", "600000.SH");
    params.append("startTime", "20210101");
    params.append("endTime", "20210101");
    const std::string expected = R"({"result": {"20210101": {"time": )" + longText(day(20210101)) +
                                 R"(, "interest": 0.5, "stockBonus": 0.0, "stockGift": 0.0, "allotNum": 0.0,
                                 "allotPrice": 0.0, "gugai": 1, "dr": 1.05}}})";
    EXPECT_TRUE(sameBytes(resultOf("getDividFactors", params.obj()), fromjson(expected)));

    utils::ScopedLogCapture log;
    // From here the same stock has no quote source: the answer is empty and the log names the
    // stock once.
    server().setQuoteSubscriber(nullptr);
    EXPECT_TRUE(datesOf("", "").empty());
    ASSERT_EQ(log.matching("getDividFactors 600000.SH: no quote source").size(), 1u);
}

}  // namespace
}  // namespace tickhub_test
