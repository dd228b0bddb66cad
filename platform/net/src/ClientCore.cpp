#include "ClientCore.h"

#include "HandlerFailure.h"
#include "NetLog.h"
#include "utils/Log.h"

#include <chrono>

namespace net {

void ClientCore::setPushHandler(const RPCClient::PushHandler& handler) { m_push = handler; }

bool ClientCore::attach(const boost::shared_ptr<NetConnection>& connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bAttached) return false;
    m_bAttached = true;
    m_connection = connection;
    return true;
}

boost::shared_ptr<NetConnection> ClientCore::connection() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connection;
}

bool ClientCore::expect(long long seq) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosed) return false;
    m_calls[seq];
    return true;
}

boost::optional<Frame> ClientCore::await(long long seq, int timeoutMs, bool& closed) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto call = m_calls.find(seq);
    m_replied.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return call->second || m_bClosed; });
    boost::optional<Frame> reply = call->second;
    closed = m_bClosed;
    m_calls.erase(call);
    return reply;
}

void ClientCore::forget(long long seq) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.erase(seq);
}

void ClientCore::onOpened(const boost::shared_ptr<NetConnection>&) {}

void ClientCore::onFrame(const boost::shared_ptr<NetConnection>&, const Frame& frame) {
    if (frame.header.kind == FRAME_REPLY) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto call = m_calls.find(frame.header.seq);
        if (call == m_calls.end()) return;  // its caller gave up waiting
        call->second = frame;
        m_replied.notify_all();
        return;
    }
    if (!m_push) return;
    try {
        m_push(frame.document, frame.header.seq, frame.header.flag);
    } catch (...) {
        // Thrown out of the client's thread it would end the process: one bad push is only logged.
        KD_LOG_WARN(netLogger(), "push handler failed: {0}", currentHandlerFailure().text);
    }
}

void ClientCore::onClosed(const boost::shared_ptr<NetConnection>&, const std::string&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClosed = true;
    m_connection.reset();  // the connection holds this core: let the pair go
    m_replied.notify_all();
}

}  // namespace net
