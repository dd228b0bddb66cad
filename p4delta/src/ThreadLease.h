#pragma once
#include <memory>

namespace p4delta {

// Buffers that an encoding call borrows from its thread and gives back when it ends, so that the
// series a thread encodes reuse one set of pages instead of faulting fresh ones in on each call.
// A second lease while the first is out (a nested call) gets buffers of its own.
template <typename Buffers>
class ThreadLease {
public:
    ThreadLease() : m_buffers(idle() ? std::move(idle()) : std::make_unique<Buffers>()) {}
    ~ThreadLease() {
        if (!idle()) {
            idle() = std::move(m_buffers);
        }
    }
    ThreadLease(const ThreadLease&) = delete;
    ThreadLease& operator=(const ThreadLease&) = delete;

    Buffers& operator*() const { return *m_buffers; }
    Buffers* operator->() const { return m_buffers.get(); }

private:
    static std::unique_ptr<Buffers>& idle() {
        thread_local std::unique_ptr<Buffers> buffers;
        return buffers;
    }

    std::unique_ptr<Buffers> m_buffers;
};

}  // namespace p4delta
