#pragma once
// The process's cache of call_vba output series: per strategy request id and call key the series
// a formula run gave, so that later bars read it instead of running the formula again. Any
// thread: the host erases a strategy's series on its own thread while strategies read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace se {

// The cached output of one call: bar time tags (epoch ms, ascending) and the output's values in
// the same order.
struct CallVbaSeries {
    std::vector<int64_t> times;
    std::vector<double> values;
};

// The series under [requestId][key]; empty when none.
std::shared_ptr<CallVbaSeries> findCallVbaSeries(const std::string& requestId, const std::string& key);
// Stores the series under [requestId][key], replacing any older one.
void storeCallVbaSeries(const std::string& requestId, const std::string& key, std::shared_ptr<CallVbaSeries> series);
// Drops every series of the request id; nothing else changes.
void eraseCallVbaSeries(const std::string& requestId);

}  // namespace se
