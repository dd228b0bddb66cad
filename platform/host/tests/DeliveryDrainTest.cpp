#include "DeliveryDrain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kLimit{std::chrono::seconds(30)};

// A channel that delivers each job asked of it on a thread of its own, in order; a job may ask
// for more, of this channel or another, as a strategy's callback does.
class FakeChannel {
public:
    ~FakeChannel() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void ask(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_jobs.push_back(std::move(job));
            ++m_asked;
        }
        m_changed.notify_all();
    }

    DeliveryChannel channel(const std::string& name) {
        return {name,
                [this] {
                    std::lock_guard<std::mutex> lock(m_lock);
                    return m_asked;
                },
                [this](milliseconds limit) {
                    std::unique_lock<std::mutex> lock(m_lock);
                    return m_changed.wait_for(lock, limit, [this] { return m_done == m_asked; });
                }};
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || m_done < m_jobs.size(); });
            if (m_stopping) return;
            const std::function<void()> job = m_jobs[m_done];
            lock.unlock();
            std::this_thread::sleep_for(milliseconds(5));
            job();
            lock.lock();
            ++m_done;
            m_changed.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::function<void()>> m_jobs;
    uint64_t m_asked = 0;
    uint64_t m_done = 0;
    bool m_stopping = false;
    std::thread m_thread{[this] { run(); }};
};

// The engine stand-in: what a delivery hands it runs later, when its queue is waited for.
struct FakeEngine {
    std::mutex lock;
    std::vector<std::function<void()>> queued;
    int waits = 0;

    void post(std::function<void()> work) {
        std::lock_guard<std::mutex> guard(lock);
        queued.push_back(std::move(work));
    }
    EngineQueuesWait wait() {
        return [this](milliseconds) {
            std::vector<std::function<void()>> work;
            {
                std::lock_guard<std::mutex> guard(lock);
                work.swap(queued);
                ++waits;
            }
            for (const auto& item : work) item();
            return true;
        };
    }
};

// A push whose callback asks another channel for an answer, whose callback asks the first channel
// again: the drain ends only after the last of the chain has reached the strategy.
TEST(DeliveryDrain, WaitsForWhatTheDeliveredCallbacksAskInTurn) {
    FakeChannel pushes, answers;
    FakeEngine engine;
    std::atomic<int> reached{0};
    pushes.ask([&] {
        engine.post([&] {
            ++reached;
            answers.ask([&] {
                engine.post([&] {
                    ++reached;
                    pushes.ask([&] { engine.post([&] { ++reached; }); });
                });
            });
        });
    });
    std::string error;
    ASSERT_TRUE(drainDeliveries({pushes.channel("pushes"), answers.channel("answers")}, engine.wait(), kLimit, error))
        << error;
    EXPECT_EQ(reached, 3);
    EXPECT_EQ(engine.waits, 3) << "one round per link of the chain, the last finding nothing new";
}

TEST(DeliveryDrain, NothingAskedEndsAfterOneRound) {
    FakeChannel idle;
    FakeEngine engine;
    std::string error;
    EXPECT_TRUE(drainDeliveries({idle.channel("idle")}, engine.wait(), kLimit, error)) << error;
    EXPECT_EQ(engine.waits, 1);
}

// A channel or an engine that does not finish in time ends the drain with its name; a strategy
// that never stops asking ends it at the limit.
TEST(DeliveryDrain, WhatDoesNotFinishInTimeIsNamed) {
    const DeliveryChannel stuck{"the stuck channel", [] { return uint64_t{1}; }, [](milliseconds) { return false; }};
    const DeliveryChannel fine{"fine", [] { return uint64_t{0}; }, [](milliseconds) { return true; }};
    std::atomic<uint64_t> asked{0};
    const DeliveryChannel endless{"endless", [&] { return ++asked; }, [](milliseconds) { return true; }};
    const EngineQueuesWait engineDone = [](milliseconds) { return true; };
    const EngineQueuesWait engineStuck = [](milliseconds) { return false; };
    const struct {
        std::vector<DeliveryChannel> channels;
        EngineQueuesWait engine;
        const char* error;
    } cases[] = {
        {{fine, stuck}, engineDone, "the stuck channel did not deliver what the strategy asked for within 100 ms"},
        {{fine}, engineStuck, "the engine did not hand on what it was delivered within 100 ms"},
        {{endless}, engineDone, "the strategy went on asking for deliveries for 100 ms"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(drainDeliveries(c.channels, c.engine, milliseconds(100), error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace host
