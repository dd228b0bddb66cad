#pragma once
// For tests: the pushes a client receives, in order of arrival.
#include "ApiServerFixture.h"

#include <bson/bson.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tickhub_test {

class PushRecorder {
public:
    // The handler to give the client before it connects; it must not outlive this recorder.
    net::RPCClient::PushHandler handler() {
        return [this](const bson::BSONObj& push, long long, unsigned char) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_pushes.push_back(push.getOwned());
            m_changed.notify_all();
        };
    }
    // The pushes so far once there are at least count (or the call bound has passed).
    std::vector<bson::BSONObj> waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, std::chrono::milliseconds(kCallMs), [&] { return m_pushes.size() >= count; });
        return m_pushes;
    }
    std::vector<bson::BSONObj> pushes() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pushes;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<bson::BSONObj> m_pushes;
};

}  // namespace tickhub_test
