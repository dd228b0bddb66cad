#pragma once
// The index data of the process, reached as utils::CSingletonT<se::IndexData>::instance(): for each
// index name, stock key ("SH600000") and bar time (epoch ms) a value and a rank, each point kept
// under the bar period it belongs to. The host fills it; any thread, under the object's lock.
#include "utils/Singleton.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace se {

class IndexData {
public:
    struct Point {
        std::string name;
        std::string stockCode;
        int64_t periodMs = 0;
        int64_t timetag = 0;
        double value = 0.0;
        int rank = 0;
    };

    // Adds the points; a point of a name, stock and time already held replaces the earlier one.
    void addPoints(const std::vector<Point>& points);
    // Forgets every point.
    void clear();

    // The value of the stock in the index at the bar time; NaN when none is held.
    double getSingleValue(const std::string& name, const std::string& stockCode, int64_t timetag) const;
    // The stock's rank in the index at the bar time; 0 when none is held.
    int stockCodeRank(const std::string& name, int64_t timetag, const std::string& stockCode) const;
    // Appends the bar times of the period that any point is held at, ascending.
    void getTradeDataList(int periodMs, std::vector<int64_t>& times) const;

private:
    using Key = std::tuple<std::string, std::string, int64_t>;  // name, stock, time
    mutable std::mutex m_lock;
    std::map<Key, Point> m_points;
    std::map<int64_t, std::set<int64_t>> m_timesByPeriod;
};

}  // namespace se

// The one instance of the process lives in this library, whose users may hide their symbols.
namespace utils {
template <>
se::IndexData* CSingletonT<se::IndexData>::instance();
}  // namespace utils
