/*
 * Collects written text under m_bufferLock and hands it on in blocks. The first write of a block
 * posts armTimer to g_outputLoop, the timer's handler calls flush, and flush clears m_bTimerArmed
 * so that the next write schedules again. A direct tryFlush may deliver earlier through the same
 * flush.
 */
#include "python/pythonstdioredirect.h"

#include "engineloops.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>
#include <boost/weak_ptr.hpp>

namespace se {
namespace {

constexpr long kFlushDelayMs = 16;

}  // namespace

PythonStdIoRedirect::PythonStdIoRedirect() : m_pTimer(boost::make_shared<boost::asio::deadline_timer>(g_outputLoop)) {}

PythonStdIoRedirect::~PythonStdIoRedirect() {
    boost::system::error_code ignored;  // nothing waits on it any more: waits hold weak references
    m_pTimer->cancel(ignored);
}

void PythonStdIoRedirect::setCallback(boost::function<void(const std::string&)> callback) {
    boost::function<void(const std::string&)> previous;  // destroyed after the lock is released
    boost::unique_lock<boost::shared_mutex> lock(m_bufferLock);
    previous.swap(m_callback);
    m_callback.swap(callback);
}

void PythonStdIoRedirect::releaseCallback() {
    boost::function<void(const std::string&)> previous;  // destroyed after the lock is released
    boost::unique_lock<boost::shared_mutex> lock(m_bufferLock, boost::try_to_lock);
    if (lock.owns_lock()) previous.swap(m_callback);
}

void PythonStdIoRedirect::write(const std::string& text) {
    boost::unique_lock<boost::shared_mutex> lock(m_bufferLock);
    m_bHasData = true;
    m_buffer << text;
    // Later writes of the block only append: ten writes within one delay cause one post and one
    // callback with the joined text.
    if (m_bTimerArmed) return;
    m_bTimerArmed = true;
    boost::weak_ptr<PythonStdIoRedirect> weak = shared_from_this();
    boost::asio::post(g_outputLoop, [weak] {
        if (auto self = weak.lock()) self->armTimer();
    });
}

void PythonStdIoRedirect::tryFlush() {
    boost::unique_lock<boost::shared_mutex> lock(m_bufferLock, boost::try_to_lock);
    if (lock.owns_lock()) flush();
}

// The callback runs with the buffer lock held, so it must not call write or setCallback on this
// redirect, which would wait for that same lock.
void PythonStdIoRedirect::flush() {
    if (m_bHasData) {
        m_bHasData = false;
        const std::string text = m_buffer.str();
        m_buffer.str(std::string());
        if (m_callback) m_callback(text);
    }
    m_bTimerArmed = false;
}

void PythonStdIoRedirect::armTimer() {
    boost::system::error_code ignored;
    // Setting the expiry cancels a wait still pending from before an early tryFlush; its handler
    // then gets operation_aborted and leaves delivery to the new wait.
    m_pTimer->expires_from_now(boost::posix_time::milliseconds(kFlushDelayMs), ignored);
    boost::weak_ptr<PythonStdIoRedirect> weak = shared_from_this();
    m_pTimer->async_wait([weak](const boost::system::error_code& error) {
        if (error == boost::asio::error::operation_aborted) return;
        if (auto self = weak.lock()) self->onFlushTimer();
    });
}

void PythonStdIoRedirect::onFlushTimer() {
    boost::unique_lock<boost::shared_mutex> lock(m_bufferLock, boost::try_to_lock);
    if (lock.owns_lock())
        flush();
    else
        armTimer();
}

}  // namespace se
