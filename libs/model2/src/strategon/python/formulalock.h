#pragma once
#include <boost/thread/recursive_mutex.hpp>

#include <atomic>
#include <thread>

namespace se {

// The recursive lock that a strategy holds while its script code runs, which also tells any
// thread whether, and by which thread, it is held: the stop path asks it to know whether the
// script runs at the moment, also from the work thread itself, where a recursive try_lock would
// always succeed.
class FormulaLock {
public:
    void lock() {
        m_mutex.lock();
        if (m_depth++ == 0) m_owner.store(std::this_thread::get_id());
    }
    bool try_lock() {
        if (!m_mutex.try_lock()) return false;
        if (m_depth++ == 0) m_owner.store(std::this_thread::get_id());
        return true;
    }
    void unlock() {
        if (--m_depth == 0) m_owner.store(std::thread::id());
        m_mutex.unlock();
    }

    // Any thread; the answer may be out of date by the time the caller reads it, unless the
    // caller holds what the owner needs to go on (the interpreter lock, say).
    bool isHeld() const { return m_owner.load() != std::thread::id(); }
    bool isHeldByAnotherThread() const {
        const std::thread::id owner = m_owner.load();
        return owner != std::thread::id() && owner != std::this_thread::get_id();
    }

private:
    boost::recursive_mutex m_mutex;
    int m_depth = 0;  // under m_mutex
    std::atomic<std::thread::id> m_owner{};
};

}  // namespace se
