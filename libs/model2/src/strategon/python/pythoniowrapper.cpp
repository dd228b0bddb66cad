/*
 * Forwards Python's writes and flushes to the current redirect. Each operation first turns the
 * weak target into a shared pointer under the lock and then uses it with the lock released, so a
 * slow delivery does not hold up setTarget and the redirect cannot die in mid-call.
 */
#include "python/pythoniowrapper.h"

#include <boost/thread/locks.hpp>

namespace se {

PythonIOWrapper& PythonIOWrapper::instance() {
    static auto* wrapper = new PythonIOWrapper();  // never destroyed: Python holds it until the process ends
    return *wrapper;
}

// Written by hand because a shared_mutex cannot be copied.
PythonIOWrapper::PythonIOWrapper(const PythonIOWrapper& other) {
    boost::shared_lock<boost::shared_mutex> lock(other.m_targetLock);
    m_target = other.m_target;
}

void PythonIOWrapper::setTarget(boost::weak_ptr<PythonStdIoRedirect> target) {
    boost::unique_lock<boost::shared_mutex> lock(m_targetLock);
    m_target.swap(target);
}

boost::shared_ptr<PythonStdIoRedirect> PythonIOWrapper::target() const {
    boost::shared_lock<boost::shared_mutex> lock(m_targetLock);
    return m_target.lock();
}

void PythonIOWrapper::flush() {
    if (const auto redirect = target()) redirect->tryFlush();
}

bool PythonIOWrapper::writeable() const { return static_cast<bool>(target()); }

void PythonIOWrapper::write(const std::string& text) {
    if (const auto redirect = target()) redirect->write(text);
}

}  // namespace se
