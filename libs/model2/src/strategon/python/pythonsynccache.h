#pragma once
// The data time line of one strategy run: the bars merged from the arrived market data and the
// book-keeping of which metas were requested and have arrived. The arrival of data writes it and
// the bar loop reads it, both under the strategy's results lock.
#include <cstdint>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

namespace se {

struct CPythonSyncCache {
    // Time range of the records received for one meta.
    struct Region {
        int64_t first = 0;
        int64_t last = 0;
    };

    std::vector<int64_t> times;               // bar time tags (ms) in bar order; the bars of the run
    int cursor = -1;                          // bar cursor of the bar loop; -1 makes the loop start over
    int64_t lastIndex = 0;                    // index of the last bar
    // Index of the last bar of the history (or supplement) merged last: a run of that history ends
    // there, with that bar as its last bar, however many realtime bars were merged before it ran,
    // so that those bars get realtime runs of their own.
    int64_t historyLastIndex = -1;
    bool endsAtHistory = false;  // the bar loop in progress is such a run of the history
    int requestedCount = 0;                   // distinct metas requested
    bool historyMerged = false;               // a history batch of the main meta has been merged
    std::unordered_set<uint64_t> requestedKeys;  // meta keys counted in requestedCount
    int64_t mainPeriod = 0;                   // main period (ms)
    int tickLike = 0;                         // 1: history records older than startTime are dropped
    int64_t startTime = 0;                    // the run's start time tag (ms)
    std::map<uint64_t, Region> regions;       // per meta key
    std::map<uint64_t, int> barCounts;        // main meta: bars of times up to its region's last time
    std::set<uint64_t> arrivedKeys;           // metas whose history (or synchronous answer) arrived
};

}  // namespace se
