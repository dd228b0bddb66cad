// The context's per-stock reference queries: the exchange top lists of stocks over a time range, a
// stock's listing date and its buy and sell volumes at the current bar.
#include "corerecs/InstrumentDetail.h"
#include "function/pyfunction.h"
#include "motorlib/BarIndex.h"
#include "python/contextinfo.h"
#include "quoter/BuySellData.h"
#include "utils/DateTime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

using TopListRecords = std::map<int64_t, std::vector<std::string>>;

constexpr int64_t kDayMs = 86400000;
constexpr int kColumns = 10;
constexpr int kSideColumns = 8;
constexpr size_t kFirstGroupText = 8;
constexpr size_t kGroupTexts = 6;
constexpr size_t kGroups = 10;

py::dict listsUnderKeys(int count) {
    py::dict lists;
    for (int key = 0; key < count; ++key) lists[py::int_(key)] = py::list();
    return lists;
}

py::list column(const py::dict& lists, int key) { return lists[py::int_(key)].cast<py::list>(); }

// Text i of a record; a record shorter than the usual 68 texts holds empty ones past its end.
std::string textAt(const std::vector<std::string>& record, size_t i) {
    return i < record.size() ? record[i] : std::string();
}

// The groups of one side of a record (buyers: even groups, sellers: odd ones), a group whose first
// text is empty left out: its six texts under 0 to 5, its place (1 to 5) under 6, the side's
// letter under 7.
py::dict sideOfRecord(const std::vector<std::string>& record, size_t firstGroup, const char* side) {
    py::dict lists = listsUnderKeys(kSideColumns);
    for (size_t group = firstGroup; group < kGroups; group += 2) {
        const size_t first = kFirstGroupText + group * kGroupTexts;
        if (textAt(record, first).empty()) continue;
        for (size_t i = 0; i < kGroupTexts; ++i) column(lists, static_cast<int>(i)).append(textAt(record, first + i));
        column(lists, 6).append(static_cast<int>(group / 2 + 1));
        column(lists, 7).append(side);
    }
    return lists;
}

// The records of [start, end] as ten lists, one element per record: the stock text, header text 1,
// the record's date and time, header texts 3 to 7, the buyer and the seller dicts.
py::dict buildTopListColumns(const std::string& stockText, int64_t start, int64_t end, const TopListRecords& records) {
    py::dict columns = listsUnderKeys(kColumns);
    for (auto record = records.lower_bound(start); record != records.end() && record->first <= end; ++record) {
        const std::vector<std::string>& texts = record->second;
        column(columns, 0).append(stockText);
        column(columns, 1).append(textAt(texts, 1));
        column(columns, 2).append(utils::d8_secondToDateTimeString(record->first / 1000));
        for (int i = 3; i <= 7; ++i) column(columns, i).append(textAt(texts, static_cast<size_t>(i)));
        column(columns, 8).append(sideOfRecord(texts, 0, "B"));
        column(columns, 9).append(sideOfRecord(texts, 1, "S"));
    }
    return columns;
}

// count >= 0: from the bar count bars before the end's bar (the start text unused); else the start
// text. 0 when that lies before the bars, or after the end.
int64_t topListStart(const ContextInfo& context, const std::string& startText, int64_t end, int count) {
    if (count < 0) {
        const int64_t start = parseDateTimeText(startText);
        return start < 0 || start > end ? 0 : start;
    }
    const int bar = getBar(context.bar_timetags, end, true, false);
    if (bar < 1 || bar - count < 1) return 0;
    return context.bar_timetags[static_cast<size_t>(bar - count)];
}

// Market and code of a stock text; the context's own stock when either comes out empty.
void stockOrOwn(const ContextInfo& context, const std::string& text, std::string& market, std::string& code) {
    splitStockCode(text, market, code);
    if (market.empty() || code.empty()) {
        market = context.market;
        code = context.stockcode;
    }
}

// The buy and sell volume record of the stock at the current bar, of the strategy's period (days
// for a tick strategy); empty when the request failed or the cache holds none.
std::shared_ptr<quoter::BuySellData> buySellAtCurrentBar(ContextInfo& context, const std::string& text) {
    std::string market, code;
    stockOrOwn(context, text, market, code);
    const int64_t periodMs = context.period_ms != 0 ? context.period_ms : kDayMs;
    if (context.requestData(market, code, {periodMs, "4002"})) return nullptr;
    return context.recordAtCurrentBar<quoter::BuySellData>(market, code, periodMs);
}

}  // namespace

namespace contextmethods {

py::dict getLonghubang(const ContextInfo& context, const py::list& stocks, const std::string& startText,
                       const std::string& endText, int count) {
    py::dict result;
    if (stocks.empty()) return result;
    const int64_t end = parseDateTimeText(endText);
    const int64_t start = topListStart(context, startText, end, count);
    const auto subscriber = context.quote_subscriber.get();
    for (const auto element : stocks) {
        const std::string stock = element.cast<std::string>();
        std::string market, code;
        splitStockCode(stock, market, code);
        if (market.size() < 2 && code.size() < 6) continue;
        TopListRecords records;
        if (subscriber) subscriber->getTopListRecords(market, code, records);
        const std::string stockText = code + "." + market;
        result[py::str(stockText)] = buildTopListColumns(stockText, start, end, records);
    }
    return result;
}

py::dict noHolderData(const ContextInfo&, const py::list&, const std::string&, const std::string&) {
    return py::dict();
}

py::dict noTopHolders(const ContextInfo&, const py::list&, const std::string&, const std::string&,
                      const std::string&) {
    return py::dict();
}

int getOpenDate(const ContextInfo& context, const std::string& text) {
    std::string market, code;
    stockOrOwn(context, text, market, code);
    const auto record = findInstrument(context, market, code);
    return record ? record->OpenDate : 0;
}

int64_t getBvol(ContextInfo& context, const std::string& text) {
    const auto record = buySellAtCurrentBar(context, text);
    return record ? record->buyVolume : 0;
}

int64_t getSvol(ContextInfo& context, const std::string& text) {
    const auto record = buySellAtCurrentBar(context, text);
    return record ? record->sellVolume : 0;
}

}  // namespace contextmethods

}  // namespace se
