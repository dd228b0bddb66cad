/*
 * Drops the held Python reference at once on g_workLoop's thread and by a posted task elsewhere,
 * for destruction and move assignment alike.
 */
#include "python/workthreadobject.h"

#include "engineloops.h"

namespace se {

WorkThreadObject& WorkThreadObject::operator=(WorkThreadObject&& other) noexcept {
    if (this != &other) {
        release();
        m_object = std::move(other.m_object);
    }
    return *this;
}

WorkThreadObject::~WorkThreadObject() { release(); }

void WorkThreadObject::release() noexcept {
    if (!m_object) return;
    if (g_workLoop.get_executor().running_in_this_thread()) {
        m_object = pybind11::object();
        return;
    }
    // Emptied first, so the member's own destructor touches no reference count.
    PyObject* const object = m_object.release().ptr();
    boost::asio::post(g_workLoop, [object] { Py_DECREF(object); });
}

}  // namespace se
