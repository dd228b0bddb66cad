#pragma once
#include <pybind11/pybind11.h>

namespace se {

// A strong reference to a Python object held by an engine object that the host may drop on any
// thread. A Python reference may only be dropped with the interpreter lock, which
// "python_work_thread" holds: there the reference is dropped at once; on any other thread the drop
// is posted to g_workLoop, so that the dropping thread neither waits for the lock nor touches
// Python without it.
class WorkThreadObject {
public:
    WorkThreadObject() = default;
    // On "python_work_thread".
    explicit WorkThreadObject(pybind11::object object) : m_object(std::move(object)) {}
    WorkThreadObject(WorkThreadObject&& other) noexcept = default;
    // On "python_work_thread": drops the reference held before.
    WorkThreadObject& operator=(WorkThreadObject&& other) noexcept;
    WorkThreadObject(const WorkThreadObject&) = delete;
    WorkThreadObject& operator=(const WorkThreadObject&) = delete;
    // Any thread.
    ~WorkThreadObject();

    // On "python_work_thread".
    const pybind11::object& get() const { return m_object; }
    explicit operator bool() const { return static_cast<bool>(m_object); }

private:
    void release() noexcept;

    pybind11::object m_object;
};

}  // namespace se
