// The drawings a script records at the current bar (draw_text, draw_vertline, draw_icon,
// draw_number) and where the bar loop stands (is_last_bar, is_new_bar).
#include "python/contextinfo.h"

#include <limits>
#include <string>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kTextStyle = 13;
constexpr int kVertlineStyle = 19;
constexpr int kIconStyle = 26;
constexpr int kNumberStyle = 28;

double conditionValue(bool condition) { return condition ? 1.0 : 0.0; }

}  // namespace

// Returns false and leaves time untouched when the current bar is negative or past the loaded time
// tags; the drawing methods then store no point for the call.
bool ContextInfo::currentBarTime(int64_t& time) const {
    const int bar = current_bar.get();
    if (bar < 0 || static_cast<size_t>(bar) >= bar_timetags.size()) return false;
    time = bar_timetags[static_cast<size_t>(bar)];
    return true;
}

// The style, color and axis setting are registered before the bar is checked, so a call made off
// any bar still sets them up. Once a text is stored under the key they stay as they are, and a
// later noAxis is ignored, unlike in drawShape.
void ContextInfo::drawText(bool condition, double position, const std::string& text, int lineNumber, int noAxis) {
    const std::string key = "drawtext" + std::to_string(lineNumber);
    if (!series_texts.count(key)) {
        assignSeriesColor(key, "");
        series_styles[key] = kTextStyle;
        series_noaxis[key] = noAxis;
    }
    int64_t time = 0;
    if (!currentBarTime(time)) return;
    series_texts[key][time] = text;
    series_values[key][time] = position;
    series_conditions[key][time] = conditionValue(condition);
}

void ContextInfo::drawShape(const std::string& key, int style, const std::string& color, bool condition, double value,
                            const std::vector<double>& lineValues, int noAxis) {
    int64_t time = 0;
    if (!currentBarTime(time)) return;
    series_noaxis[key] = noAxis;
    // Has to be read before the condition is stored below, since that store creates the key and
    // the one-time setup would then never run.
    const bool first = !series_conditions.count(key);
    if (first) {
        series_styles[key] = style;
        assignSeriesColor(key, color);
    }
    series_conditions[key][time] = conditionValue(condition);
    series_values[key][time] = value;
    auto& lines = series_extra_values[key];
    // The first call fixes how many further lines the key has. Each starts as NaN over the bars
    // loaded at that moment, so bars without a drawing carry no number.
    if (first) {
        lines.clear();
        for (size_t j = 0; j < lineValues.size(); ++j) {
            std::map<int64_t, double> line;
            // Bar 0 is left out of the further lines, as the chart has always received them.
            for (size_t bar = 1; bar < bar_timetags.size(); ++bar)
                line[bar_timetags[bar]] = std::numeric_limits<double>::quiet_NaN();
            lines.push_back(std::move(line));
        }
    }
    // Bounded by both sizes: values beyond the line count set by the first call are dropped, and
    // lines without a new value keep what they hold.
    for (size_t j = 0; j < lines.size() && j < lineValues.size(); ++j) lines[j][time] = lineValues[j];
}

void ContextInfo::drawVertline(bool condition, double price1, double price2, const std::string& color, int lineNumber,
                               int noAxis) {
    drawShape("vertline" + std::to_string(lineNumber), kVertlineStyle, color, condition, price1, {price2}, noAxis);
}

// The icon type travels as the main value and the position as the only further line.
void ContextInfo::drawIcon(bool condition, double position, double iconType, int lineNumber, int noAxis) {
    drawShape("drawicon" + std::to_string(lineNumber), kIconStyle, "", condition, iconType, {position}, noAxis);
}

void ContextInfo::drawNumber(bool condition, double price, double number, double precision, int lineNumber,
                             int noAxis) {
    drawShape("drawnumber" + std::to_string(lineNumber), kNumberStyle, "", condition, precision, {price, number},
              noAxis);
}

namespace contextmethods {

bool isLastBar(const ContextInfo& context) { return context.last_bar != 0; }

bool isNewBar(const ContextInfo& context) { return context.new_bar; }

}  // namespace contextmethods

}  // namespace se
