// The strategy's results for the host: the full result built from the context's output series,
// one instant result per bar, their subscribers, the group results and net values of a product
// strategy, the back-test curves, and the back-test parameters exchanged with the context.
#include "enginelog.h"
#include "motorlib/FormulaEnv.h"
#include "python/markethelpers.h"
#include "python/strategon.h"
#include "utils/DateTime.h"
#include "utils/Encoding.h"
#include "utils/Log.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace py = pybind11;

namespace se {
namespace {

// Draw styles the builders treat apart; every other style is a plain value series.
constexpr int kGroupedStyle = 42;
// In the full result such a series has a text column. In an instant result it gives its condition
// as a number and its text.
constexpr int kTextStyle = 44;

// Column kinds of the full result.
constexpr int kValueColumn = 0;
// Marks the Value field of styles 26 and 28; in styles 13 and 19 the same field is a plain value
// column.
constexpr int kPositionColumn = 1;
constexpr int kConditionColumn = 2;
// The kind tells which lists a column's slot counts in: textLists for this one, valueLists for the
// three others.
constexpr int kTextColumn = 3;

constexpr int kHistoryData = 0;
constexpr int kRealtimeData = 1;

// Stock types of the instruments whose own product results are loaded.
constexpr int kProductStockType = 300;
constexpr int kProductExcludedStockType = 100028;

// The default back-test range around today (the day counted in whole UTC days): from about one
// year before it to its last second in UTC+8.
constexpr int64_t kDaySeconds = 86400;
// 365 days and 8 hours: 365 * 86400 = 31536000, plus 28800. Counted back from midnight UTC this
// gives midnight in UTC+8, 365 days earlier.
constexpr int64_t kDefaultStartBeforeSeconds = 31564800;
// 16 hours less one second: 16 * 3600 - 1 = 57599, so 15:59:59 UTC, which is 23:59:59 in UTC+8.
constexpr int64_t kDefaultEndAfterSeconds = 57599;

// Held by the context's start or end while the strategy has set no bound of its own;
// syncBackTestParam then takes the host's or the default.
const char* const kNoRange = "-1";

// Stands for a missing number. It differs from 0, which a series may really hold, and must be
// tested with isnan since it equals nothing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The curves painted on the price axis; every other back-test curve has an axis of its own.
bool isNetValueCurve(const std::string& name) { return name == "基准净值" || name == "单位净值"; }

// What a column of a drawing series holds at a bar.
enum class Field { Condition, Value, FirstExtra, SecondExtra, Text };

struct DrawingColumn {
    Field field;
    int kind;
};

// The columns of the drawing styles of draw_text, draw_vertline, draw_icon and draw_number.
struct DrawingLayout {
    int style;
    // The order here is the order of output. buildResults and genRealtimeResult both walk this
    // list, so a change moves the columns of the full and of the instant results together.
    std::vector<DrawingColumn> columns;
    bool colourGiven;  // the description carries the series' explicit-colour flag (else 0)
};

// Returns null for a style that is not a drawing, which callers use as the test for one. The table
// is static, so the pointer stays valid. Style 13, for example, yields two number columns and one
// text column.
const DrawingLayout* drawingLayout(int style) {
    static const DrawingLayout layouts[] = {
        {13, {{Field::Condition, kConditionColumn}, {Field::Value, kValueColumn}, {Field::Text, kTextColumn}}, false},
        {19,
         {{Field::Condition, kConditionColumn}, {Field::Value, kValueColumn}, {Field::FirstExtra, kValueColumn}},
         true},
        {26,
         {{Field::Condition, kConditionColumn}, {Field::FirstExtra, kValueColumn}, {Field::Value, kPositionColumn}},
         false},
        {28,
         {{Field::Condition, kConditionColumn},
          {Field::FirstExtra, kValueColumn},
          {Field::SecondExtra, kValueColumn},
          {Field::Value, kPositionColumn}},
         false}};
    for (const DrawingLayout& layout : layouts)
        if (layout.style == style) return &layout;
    return nullptr;
}

// Reads without inserting, as operator[] would do, so it works on the const context and leaves the
// set of series unchanged.
template <class Value>
Value entryOr(const std::map<std::string, Value>& table, const std::string& name, Value fallback) {
    const auto found = table.find(name);
    return found == table.end() ? fallback : found->second;
}

// One output series of the context, read at bar times. Holds references into the context.
class SeriesView {
public:
    // Looks each table up once. A name missing from a table leaves a null pointer or 0, which the
    // readers turn into their fallback. The pointers go to map entries, so the view must not
    // outlive them; the builders make one per series and call.
    SeriesView(const ContextInfo& context, const std::string& name)
        : m_values(find(context.series_values, name)),
          m_conditions(find(context.series_conditions, name)),
          m_extras(find(context.series_extra_values, name)),
          m_texts(find(context.series_texts, name)),
          style(entryOr(context.series_styles, name, 0)),
          colour(entryOr(context.series_colors, name, 0)),
          colourGiven(entryOr(context.series_color_given, name, false) ? 1 : 0),
          noAxis(entryOr(context.series_noaxis, name, 0)) {}

    // Asks whether an entry exists, not what it holds: a stored NaN counts as present.
    bool hasValueAt(int64_t time) const { return m_values && m_values->count(time); }
    // A stored condition of 0 counts too, so such a bar is filled like any other drawn bar.
    bool hasConditionAt(int64_t time) const { return m_conditions && m_conditions->count(time); }
    double value(int64_t time) const { return at(m_values, time, kNaN); }
    // 0 without a condition at the time.
    double condition(int64_t time) const { return at(m_conditions, time, 0.0); }
    std::string text(int64_t time) const { return at(m_texts, time, std::string()); }
    // A number field of a drawing; NaN where the series has none.
    double number(Field field, int64_t time) const {
        // Text has no number and falls through to NaN; texts are read with text() instead.
        switch (field) {
            case Field::Condition: return condition(time);
            case Field::Value: return value(time);
            case Field::FirstExtra: return extra(0, time);
            case Field::SecondExtra: return extra(1, time);
            case Field::Text: break;
        }
        return kNaN;
    }

private:
    // Gives a pointer into the table itself, so the table passed must be the context's own and not
    // a temporary.
    template <class Table>
    static const typename Table::mapped_type* find(const Table& table, const std::string& name) {
        const auto found = table.find(name);
        return found == table.end() ? nullptr : &found->second;
    }
    // A null map means that the series has no such table at all and is treated like a missing
    // time.
    template <class Value>
    static Value at(const std::map<int64_t, Value>* byTime, int64_t time, Value fallback) {
        if (!byTime) return fallback;
        const auto found = byTime->find(time);
        return found == byTime->end() ? fallback : found->second;
    }
    // The extra values are a list of lines, each keyed by time. A series with one line gives NaN
    // for extra(1), not an error.
    double extra(size_t line, int64_t time) const {
        return m_extras && line < m_extras->size() ? at(&(*m_extras)[line], time, kNaN) : kNaN;
    }

    const std::map<int64_t, double>* m_values;
    const std::map<int64_t, double>* m_conditions;
    const std::vector<std::map<int64_t, double>>* m_extras;
    const std::map<int64_t, std::string>* m_texts;

public:
    const int style;
    const int colour;
    const int colourGiven;
    const int noAxis;
};

// Adds one entry to each list of the description, so that names, columns and styles are read by
// the same index. A new list in the description needs its push here as well.
void appendDescription(RPCFormulaMetaResult& meta, const std::string& name, std::vector<int> columns,
                       const SeriesView& series, int colourGiven, bool grouped) {
    meta.names.push_back(name);
    meta.columns.push_back(std::move(columns));
    meta.styles.push_back(series.style);
    meta.colours.push_back(series.colour);
    meta.colourGiven.push_back(colourGiven);
    meta.flag1.push_back(grouped ? 1 : 0);
    meta.flag2.push_back(1);
    meta.flag3.push_back(grouped ? 1 : 0);
}

// A new column over the list at slot; its id.
int appendColumn(RPCFormulaResult& result, int slot, int kind, int noAxis) {
    // The id is the index in three parallel lists, so all three must grow together. Kind 3 with
    // slot 0 means textLists[0], while kind 0 with slot 0 means valueLists[0].
    const int id = static_cast<int>(result.columnSlots.size());
    result.columnSlots.push_back(slot);
    result.columnKinds.push_back(kind);
    result.noAxis.push_back(noAxis);
    return id;
}

// Gives the index that the next pushed list will have. The column must therefore be made before
// its list is pushed, with no other value list in between.
int nextValueSlot(const RPCFormulaResult& result) { return static_cast<int>(result.valueLists.size()); }
int nextTextSlot(const RPCFormulaResult& result) { return static_cast<int>(result.textLists.size()); }

// Today in whole UTC days of the clock source, in epoch seconds.
int64_t todaySeconds() {
    const int64_t now = static_cast<int64_t>(std::floor(utils::getTime()));
    // The second modulo keeps the remainder from going negative for times before the epoch. 100000
    // gives 100000 - 13600 = 86400, and -1 gives -1 - 86399 = -86400.
    return now - ((now % kDaySeconds) + kDaySeconds) % kDaySeconds;
}

}  // namespace

// Creates an empty description before the first build, so the caller gets no null pointer.
// buildResults fills a new object under the same lock, so another thread sees the old or the
// finished one, not a half-built one.
std::shared_ptr<RPCFormulaMetaResult> Strategon::getMetaResult() {
    boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
    if (!m_pMetaResult) m_pMetaResult = std::make_shared<RPCFormulaMetaResult>();
    return m_pMetaResult;
}

std::shared_ptr<RPCFormulaResult> Strategon::getResult() {
    boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
    if (!m_pResult) m_pResult = std::make_shared<RPCFormulaResult>();
    return m_pResult;
}

std::vector<std::shared_ptr<RPCGroupResult>> Strategon::getGroupResult() {
    if (m_pBackTest) return m_pBackTest->getGroupResult();
    boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
    std::vector<std::shared_ptr<RPCGroupResult>> results;
    results.reserve(m_pResult->timetags.size());
    for (const quoter::TimeSeq& bar : m_pResult->timetags) {
        const auto found = m_mapGroupResults.find(bar.m_nTime);
        // A bar without a group result gets an empty record, so that entry i belongs to bar i and
        // no entry is null.
        results.push_back(found != m_mapGroupResults.end() && found->second ? found->second
                                                                            : std::make_shared<RPCGroupResult>());
    }
    return results;
}

// Looks up one bar by time. Unlike the list above it answers null, not an empty record, when the
// strategy's own map has nothing for the bar.
std::shared_ptr<RPCGroupResult> Strategon::getGroupResult(int64_t barTime) {
    if (m_pBackTest) return m_pBackTest->getGroupResult(barTime);
    const auto found = m_mapGroupResults.find(barTime);
    return found == m_mapGroupResults.end() ? nullptr : found->second;
}

// Reports the bar as a count from 1: bar 3 of 10 gives 4. A stopped run reads as complete with
// position equal to total, and a finished one gives -1, which is tested first and so wins over
// stopped. With no bars the current index is passed as it is.
void Strategon::getProgress(int& position, int& total) {
    total = m_contextInfo.time_tick_size.get();
    const int current = m_contextInfo.current_bar.get();
    if (m_bFinished)
        position = -1;
    else if (m_bStopped)
        position = total;
    else if (total > 0 && current < total)
        position = current + 1;
    else
        position = current;
}

int Strategon::subscribeResult(FullResultCallback onFull, InstantResultCallback onInstant) {
    // One id serves both signals, so that a single unsubscribeResult call removes whichever
    // callbacks were connected.
    const int id = ++m_nResultSubscriptionCount;
    // An empty callback stays unconnected: emitting to it would throw on the emitting thread.
    const bool wantsFull = static_cast<bool>(onFull);
    // wantsFull was read before this move, because a moved-from callback no longer tells whether
    // it was set.
    if (wantsFull) m_resultSignal.connect(id, std::move(onFull));
    if (onInstant) m_instantSignal.connect(id, std::move(onInstant));
    // A late subscriber gets the full result at once; a fresh build goes to every subscriber.
    boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
    // The lock is held through the build and the emission. It is recursive, so buildResults and a
    // subscriber that calls getResult on this thread can take it again.
    if (m_bFirstResultSent && wantsFull) {
        buildResults();
        m_resultSignal(m_strRequestId, m_pMetaResult, m_pResult);
    }
    return id;
}

void Strategon::unsubscribeResult(int id) {
    m_resultSignal.disconnect(id);
    m_instantSignal.disconnect(id);
}

// Sends the full result while the run is in its history and the first result is not yet marked as
// sent; after that, one instant result per bar. The range includes both ends: firstBar 5 with
// current bar 7 gives three records. The sent flag is only read here.
void Strategon::sendFormulaResult(int firstBar, int dataType) {
    if (dataType == kHistoryData && !m_bFirstResultSent) {
        // Held from the build to the emission, so that another thread's build cannot swap the
        // result in between.
        boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
        buildResults();
        if (!m_pResult->valueLists.empty() && !m_pResult->valueLists.front().empty())
            KD_LOG_INFO(engineLogger(), "python historyCallback {}", m_strRequestId);
        // A synchronous run's host reads the result after runFormulaSync returns.
        if (!m_bSyncRun) m_resultSignal(m_strRequestId, m_pMetaResult, m_pResult);
        return;
    }
    // Per bar only what someone sees: the same log lines whoever listens, and a record only for the
    // instant subscribers or for the INFO lines of its series' values. Who listens is read once per
    // batch: a subscriber connected during one gets the records of the next.
    const bool listened = !m_instantSignal.empty();
    const bool infoLogged = utils::isEnabled(engineLogger(), utils::LOG_INFO);
    const bool recordNeeded = listened || (infoLogged && !m_vecSeriesOrder.empty());
    const bool callbackLogged = infoLogged && dataType == kRealtimeData && m_contextInfo.realtime_log != 0;
    if (!recordNeeded && !callbackLogged) return;
    for (int bar = firstBar; bar <= m_contextInfo.current_bar.get(); ++bar) {
        std::shared_ptr<RPCFormulaInstantResult> record;
        if (recordNeeded) {
            // A new record per bar, so a subscriber may keep one without seeing it change at the
            // next bar.
            record = std::make_shared<RPCFormulaInstantResult>();
            genRealtimeResult(record, bar);
        }
        if (callbackLogged) KD_LOG_INFO(engineLogger(), "python realtimeCallback {}", m_strRequestId);
        // The record is not null here, because listened also makes recordNeeded true.
        if (listened) m_instantSignal(m_strRequestId, dataType, record);
    }
}

// Fixes the order in which the full and the instant results list the series. In a back test the
// performance figures come first by rank, then the others by name. With ranks b=1 and a=2 and
// series a, b, c the order is b, a, c; outside a back test it is c alone.
void Strategon::orderSeries() {
    const ContextInfo& context = m_contextInfo;
    const std::map<std::string, int>& figures = context.performance_indexes;
    m_vecSeriesOrder.clear();
    if (context.do_back_test) {
        std::vector<std::pair<int, std::string>> shown;
        for (const auto& figure : figures)
            if (context.series_styles.count(figure.first)) shown.emplace_back(figure.second, figure.first);
        // Pairs sort by rank first and by name second, so equal ranks still give a fixed order.
        std::sort(shown.begin(), shown.end());
        for (const auto& figure : shown) m_vecSeriesOrder.push_back(figure.second);
    }
    // Outside a back test the figures are not shown at all.
    for (const auto& series : context.series_styles)
        if (!figures.count(series.first)) m_vecSeriesOrder.push_back(series.first);
}

void Strategon::buildResults() {
    // Callers may already hold this lock, which works because it is recursive.
    boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
    // Subscribers keep the records they were handed.
    m_pMetaResult = std::make_shared<RPCFormulaMetaResult>();
    m_pResult = std::make_shared<RPCFormulaResult>();
    ContextInfo& context = m_contextInfo;
    // Every per-bar list covers the bars exactly.
    context.time_tick_size.set(static_cast<int>(context.bar_timetags.size()));
    m_pMetaResult->seriesCount = static_cast<int>(context.series_styles.size());
    orderSeries();
    // Index of the one description entry shared by all grouped series; -1 until the first of them
    // is met.
    int groupEntry = -1;
    for (const std::string& name : m_vecSeriesOrder) {
        const int style = entryOr(context.series_styles, name, 0);
        // A drawing pushes all its lists itself. Without the continue it would get one more value
        // list that none of its columns refers to.
        if (drawingLayout(style)) {
            appendDrawingSeries(name, style);
            continue;
        }
        if (style == kGroupedStyle)
            appendGroupedSeries(name, groupEntry);
        else if (style == kTextStyle)
            appendTextSeries(name);
        else
            appendValueSeries(name);
        // Must follow the append call directly: the column of a plain or grouped series already
        // points to this list's slot. For a text series the list is pushed too, but its column
        // points to the text list.
        appendValueList(name);
    }
    // Same bars in the same order as the lists above, so index i means the same bar in timetags
    // and in each value or text list.
    for (const int64_t time : context.bar_timetags) {
        m_pResult->timetags.push_back(quoter::TimeSeq{time, 0});
        m_pResult->barFlags.push_back(1);
    }
}

// Makes the column and the description only. Its slot refers to the list that buildResults pushes
// right afterwards with appendValueList.
void Strategon::appendValueSeries(const std::string& name) {
    const SeriesView series(m_contextInfo, name);
    const int column = appendColumn(*m_pResult, nextValueSlot(*m_pResult), kValueColumn, series.noAxis);
    appendDescription(*m_pMetaResult, name, {column}, series, series.colourGiven, false);
}

// Puts all series of the grouped style into one description entry, while each keeps a column of
// its own. Series a, b and c alone give the name "a,b,c", the columns 0, 1, 2 and a seriesCount of
// 1. groupEntry is passed by reference so that later calls find the entry.
void Strategon::appendGroupedSeries(const std::string& name, int& groupEntry) {
    const SeriesView series(m_contextInfo, name);
    const int column = appendColumn(*m_pResult, nextValueSlot(*m_pResult), kValueColumn, series.noAxis);
    RPCFormulaMetaResult& meta = *m_pMetaResult;
    if (groupEntry < 0) {
        groupEntry = static_cast<int>(meta.names.size());
        appendDescription(meta, name, {column}, series, series.colourGiven, true);
        return;
    }
    const size_t entry = static_cast<size_t>(groupEntry);
    meta.columns[entry].push_back(column);
    meta.names[entry] += "," + name;
    meta.colours.push_back(series.colour);
    // The count started with one per series, and this one shares the entry of the first, so it
    // takes one off.
    --meta.seriesCount;
}

// Fills a text for each bar, "" where there is none. The condition plays no part here, unlike in
// the texts of a drawing.
void Strategon::appendTextSeries(const std::string& name) {
    const SeriesView series(m_contextInfo, name);
    RPCFormulaResult& result = *m_pResult;
    const int column = appendColumn(result, nextTextSlot(result), kTextColumn, series.noAxis);
    appendDescription(*m_pMetaResult, name, {column}, series, series.colourGiven, false);
    std::vector<std::string> texts;
    texts.reserve(m_contextInfo.bar_timetags.size());
    for (const int64_t time : m_contextInfo.bar_timetags) texts.push_back(series.text(time));
    result.textLists.push_back(std::move(texts));
}

void Strategon::appendDrawingSeries(const std::string& name, int style) {
    // Dereferenced without a test: the caller must have checked that the style has a layout, as
    // buildResults does.
    const DrawingLayout& layout = *drawingLayout(style);
    const SeriesView series(m_contextInfo, name);
    RPCFormulaResult& result = *m_pResult;
    const std::vector<int64_t>& bars = m_contextInfo.bar_timetags;
    // max comes before the cast, since a negative size would turn into a huge size_t. In
    // buildResults the size was just set to the number of bars, so there the two are equal.
    const size_t count = std::min(bars.size(), static_cast<size_t>(std::max(m_contextInfo.time_tick_size.get(), 0)));
    std::vector<int> columns;
    for (const DrawingColumn& column : layout.columns) {
        // A drawing shows only at the bars where it has a condition; 0 and "" elsewhere.
        if (column.field == Field::Text) {
            columns.push_back(appendColumn(result, nextTextSlot(result), column.kind, series.noAxis));
            std::vector<std::string> texts(count);
            for (size_t i = 0; i < count; ++i)
                if (series.hasConditionAt(bars[i])) texts[i] = series.text(bars[i]);
            result.textLists.push_back(std::move(texts));
        } else {
            columns.push_back(appendColumn(result, nextValueSlot(result), column.kind, series.noAxis));
            std::vector<double> values(count, 0.0);
            // A bar with a condition but without this field gets NaN from number(); a bar without
            // a condition keeps 0.
            for (size_t i = 0; i < count; ++i)
                if (series.hasConditionAt(bars[i])) values[i] = series.number(column.field, bars[i]);
            result.valueLists.push_back(std::move(values));
        }
    }
    appendDescription(*m_pMetaResult, name, std::move(columns), series, layout.colourGiven ? series.colourGiven : 0,
                      false);
}

// One number per bar, with NaN where the series has none, so positions match the timetags. Values
// at the first and third of three bars give v1, NaN, v3.
void Strategon::appendValueList(const std::string& name) {
    const SeriesView series(m_contextInfo, name);
    std::vector<double> values;
    values.reserve(m_contextInfo.bar_timetags.size());
    for (const int64_t time : m_contextInfo.bar_timetags) values.push_back(series.value(time));
    m_pResult->valueLists.push_back(std::move(values));
}

// Fills the record for one bar in the order kept by orderSeries, so a series that appears after
// the last build is not in it. Each series adds the same number of entries whether it has data or
// not; readers can therefore find them by position.
void Strategon::genRealtimeResult(std::shared_ptr<RPCFormulaInstantResult>& record, int bar) {
    const std::vector<int64_t>& bars = m_contextInfo.bar_timetags;
    // Outside the bars the record stays as it was made, without a time or values.
    if (bar < 0 || static_cast<size_t>(bar) >= bars.size()) return;
    const int64_t time = bars[static_cast<size_t>(bar)];
    record->time = quoter::TimeSeq{time, 0};
    for (const std::string& name : m_vecSeriesOrder) {
        const SeriesView series(m_contextInfo, name);
        // A value at this time decides, for drawings and texts as well; a condition alone leaves
        // the series empty in the instant result.
        const bool present = series.hasValueAt(time);
        if (const DrawingLayout* layout = drawingLayout(series.style)) {
            for (const DrawingColumn& column : layout->columns) {
                if (column.field == Field::Text)
                    record->texts.push_back(present ? series.text(time) : std::string());
                else
                    record->values.push_back(present ? series.number(column.field, time) : kNaN);
            }
        } else if (series.style == kTextStyle) {
            record->values.push_back(present ? series.condition(time) : kNaN);
            record->texts.push_back(present ? series.text(time) : std::string());
        } else if (present) {
            record->values.push_back(series.value(time));
            KD_LOG_INFO(engineLogger(), "real time data reqid: {} data={} ", m_strRequestId, series.value(time));
        } else {
            record->values.push_back(kNaN);
            KD_LOG_INFO(engineLogger(), "realtime data reqid: {} error ", m_strRequestId);
        }
    }
}

// Paints each point at the bar with the same index. A curve of 12 points over 10 bars loses the
// last two, and a shorter one leaves the later bars unpainted.
void Strategon::paintBackTestIndex(std::map<std::string, std::vector<double>>& curves) {
    const size_t barCount = m_contextInfo.bar_timetags.size();
    for (const auto& curve : curves) {
        const bool netValue = isNetValueCurve(curve.first);
        const size_t count = std::min(curve.second.size(), barCount);
        for (size_t i = 0; i < count; ++i)
            m_contextInfo.paint(curve.first, curve.second[i], static_cast<int>(i), netValue ? 0 : 7, "", netValue ? 1 : 0);
    }
}

void Strategon::loadProductGroupResults() {
    boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
    // Cleared first, so that a strategy with neither results of its own nor a product code ends
    // with an empty map.
    m_mapGroupResults.clear();
    const std::string& market = m_contextInfo.market;
    const std::string& code = m_contextInfo.stockcode;
    const kdservice::StockTypeCenter& types = *utils::CSingletonT<kdservice::StockTypeCenter>::instance();
    // The type test fails only for an instrument that has type 100028 and not type 300. The market
    // must also be none of the three futures markets named here.
    const bool ownResults =
        (types.isTypedStock(kProductStockType, market, code) || !types.isTypedStock(kProductExcludedStockType, market, code)) &&
        !isCommodityFutureMarket(market) && !isCffexMarket(market) && !isIneMarket(market);
    // The local copy keeps the helper alive during the calls. Without a helper the map stays empty
    // and so do the net values.
    const std::shared_ptr<ProductHelper> products = FormulaEnv::s_productHelper;
    if (ownResults) {
        if (products) products->getGroupResults(code, m_mapGroupResults);
        computeProductNetValues();
    } else if (!m_strProductCode.empty()) {
        // The product's results name all its instruments; the strategy keeps its own.
        if (products) products->getGroupResults(m_strProductCode, m_mapGroupResults);
        // Must run before the filter: the net value is the sum over all holdings of the product,
        // and afterwards only this instrument's entries are left.
        computeProductNetValues();
        filterGroupResults(code);
    }
}

// The net value of a bar is the sum of the trade balances in its first table, so 300 and 200 give
// 500. A bar without a record or with an empty first table gets no entry at all, which differs
// from the -1 stored for a sum of 0.
void Strategon::computeProductNetValues() {
    m_mapProductNetValues.clear();
    for (const auto& bar : m_mapGroupResults) {
        if (!bar.second || bar.second->tables[0].empty()) continue;
        double sum = 0.0;
        for (const auto& holding : bar.second->tables[0]) sum += holding.second.trade_balance;
        // 0 would read as a worthless product; -1 marks a bar without a net value.
        m_mapProductNetValues[bar.first] = sum == 0.0 ? -1.0 : sum;
    }
}

void Strategon::filterGroupResults(const std::string& code) {
    for (auto& bar : m_mapGroupResults) {
        if (!bar.second) continue;
        // A new record is built instead of removing entries from the old one, because the old one
        // is shared and its other holders would lose entries too.
        auto filtered = std::make_shared<RPCGroupResult>();
        filtered->tradeCurve = bar.second->tradeCurve;  // the product's curve, not an entry's
        // An entry stays if its key contains the code anywhere, so the key need not equal it. The
        // same test applies to each table.
        for (size_t table = 0; table < filtered->tables.size(); ++table)
            for (const auto& entry : bar.second->tables[table])
                if (entry.first.find(code) != std::string::npos) filtered->tables[table].insert(entry);
        bar.second = std::move(filtered);
    }
}

// Copies the host's settings into the context and keeps the pointer, so that syncBackTestParam can
// later write the final values back into the same object. Start and end are not copied here; they
// are settled there. A null parameter leaves the earlier settings in force.
void Strategon::applyBackTestParam(std::shared_ptr<BackTestParam> param) {
    if (!param) return;
    m_pBackTestParam = param;
    TradeCostSettings& costs = *m_contextInfo.trade_costs;
    costs.slippage_type = param->m_nSlippageType;
    costs.slippage() = param->m_dSlippage;
    costs.commission_type = param->m_nCommissionType;
    costs.open_tax = param->m_dOpenTax;
    costs.close_tax = param->m_dCloseTax;
    costs.open_commission = param->m_dOpenCommission;
    costs.close_commission = param->m_dCloseCommission;
    costs.close_tdaycommission = param->m_dCloseTodayCommission;
    costs.min_commission = param->m_dMinCommission;
    costs.margin_ratio = param->m_dMarginRatio;
    // Converted on a copy, so the host's own text keeps its encoding while the context gets UTF-8.
    std::string benchmark = param->m_strBenchmark;
    utils::safeGbk2Utf8(benchmark);
    m_contextInfo.benchmark = std::move(benchmark);
    m_contextInfo.capital = param->m_dCapital;
    m_contextInfo.further_figure = param->m_dFurtherFigure;
}

// Takes over what the script has set on its context object. It touches Python objects, so the
// calling thread must hold the interpreter lock.
void Strategon::readScriptBackTestSettings() {
    if (!m_pyContext) return;
    const py::object& script = m_pyContext.get();
    ContextInfo& context = m_contextInfo;
    const auto read = [&script](const char* name, auto& field) {
        // A missing attribute and one set to None both leave the field as it is.
        const py::object value = py::getattr(script, name, py::none());
        if (value.is_none()) return;
        try {
            // The cast goes to the field's own type; decltype gives a reference here, which has to
            // be removed first. A start given as a number, for example, cannot become a string and
            // ends in the error below, which names the setting.
            field = value.cast<std::remove_reference_t<decltype(field)>>();
        } catch (const py::cast_error&) {
            throw std::invalid_argument(std::string("the back-test setting ") + name + " of the context has the wrong type");
        }
    };
    read("capital", context.capital);
    read("start", context.start);
    read("end", context.end);
    read("benchmark", context.benchmark);
}

// Settles the back-test settings so that context and host parameter agree. The costs go from the
// context to the host. Capital, range and benchmark are taken from the context where it has them,
// else from the host, and for range and benchmark finally from a default. Without a host parameter
// nothing is done, and the script's settings are not read either.
void Strategon::syncBackTestParam() {
    if (!m_pBackTestParam) return;
    BackTestParam& param = *m_pBackTestParam;
    ContextInfo& context = m_contextInfo;
    TradeCostSettings& costs = *context.trade_costs;
    param.m_nSlippageType = costs.slippage_type;
    param.m_dSlippage = costs.slippage();
    param.m_nCommissionType = costs.commission_type;
    param.m_dOpenTax = costs.open_tax;
    param.m_dCloseTax = costs.close_tax;
    param.m_dOpenCommission = costs.open_commission;
    param.m_dCloseCommission = costs.close_commission;
    param.m_dCloseTodayCommission = costs.close_tdaycommission;
    param.m_dMinCommission = costs.min_commission;
    param.m_dMarginRatio = costs.margin_ratio;

    // Must come before the choices below, so that a value set by the script wins over the host's.
    readScriptBackTestSettings();
    // A negative capital means that none was set, while 0 counts as set and is passed to the host.
    if (context.capital < 0)
        context.capital = param.m_dCapital;
    else
        param.m_dCapital = context.capital;

    const int64_t today = todaySeconds();
    // Settles one end of the range, after which both sides hold the same text. A bound in the
    // context wins; with "-1" the host's is taken, and if that is empty the default is written to
    // both.
    const auto syncBound = [](std::string& own, std::string& host, int64_t fallbackSeconds) {
        if (own != kNoRange) {
            host = own;
            return;
        }
        if (host.empty()) host = utils::d8_secondToDateTimeString(fallbackSeconds);
        own = host;
    };
    syncBound(context.start, param.m_strStartTime, today - kDefaultStartBeforeSeconds);
    syncBound(context.end, param.m_strEndTime, today + kDefaultEndAfterSeconds);

    if (!context.benchmark.empty())
        param.m_strBenchmark = context.benchmark;
    else
        context.benchmark = param.m_strBenchmark;
    // Reached when neither side names a benchmark: the strategy's own instrument is used, so code
    // 600000 in market SH gives "600000.SH".
    if (param.m_strBenchmark.empty()) {
        param.m_strBenchmark = context.stockcode + "." + context.market;
        context.benchmark = param.m_strBenchmark;
    }
    // Requested with the universe, so that the benchmark's data reaches the back test.
    context.universe.push_back(context.benchmark);
}

}  // namespace se
