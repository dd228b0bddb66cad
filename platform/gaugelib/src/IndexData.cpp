/*
 * Stores index points in two maps that share one lock: one finds a point by name, stock and time,
 * the other keeps the bar times of each period. Adding points feeds both maps, and clearing
 * empties both, so they are changed together. Value and rank lookups read the first map, and the
 * list of bar times comes from the second.
 */
#include "gaugelib/IndexData.h"

#include <limits>

namespace se {

void IndexData::addPoints(const std::vector<Point>& points) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const Point& point : points) {
        m_points[Key(point.name, point.stockCode, point.timetag)] = point;
        // A set, so many stocks at the same bar time give one entry, and the times come out
        // ascending without a sort.
        m_timesByPeriod[point.periodMs].insert(point.timetag);
    }
}

void IndexData::clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_points.clear();
    m_timesByPeriod.clear();
}

double IndexData::getSingleValue(const std::string& name, const std::string& stockCode, int64_t timetag) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_points.find(Key(name, stockCode, timetag));
    return found == m_points.end() ? std::numeric_limits<double>::quiet_NaN() : found->second.value;
}

int IndexData::stockCodeRank(const std::string& name, int64_t timetag, const std::string& stockCode) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_points.find(Key(name, stockCode, timetag));
    return found == m_points.end() ? 0 : found->second.rank;
}

void IndexData::getTradeDataList(int periodMs, std::vector<int64_t>& times) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_timesByPeriod.find(periodMs);
    // An unknown period leaves the caller's list untouched, and looking it up adds no empty entry
    // to the map.
    if (found != m_timesByPeriod.end()) times.insert(times.end(), found->second.begin(), found->second.end());
}

}  // namespace se

namespace utils {

template <>
se::IndexData* CSingletonT<se::IndexData>::instance() {
    static auto* data = new se::IndexData();  // never destroyed: strategies may ask during exit
    return data;
}

}  // namespace utils
