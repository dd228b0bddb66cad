/*
 * Collects engine messages and script output through two callbacks that append under one mutex.
 * The readers return copies made under that lock, so a caller can go through a snapshot while more
 * records arrive.
 */
#include "hostrecord.h"

#include "motorlib/DataRequest.h"
#include "python/strategon.h"

HostRecord::HostRecord() {
    se::DataRequest::setMessageHandler([this](int code, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.emplace_back(code, text);
    });
}

// The handler captures this object, so it is taken away before the members it writes to are
// destroyed.
HostRecord::~HostRecord() { se::DataRequest::setMessageHandler(nullptr); }

void HostRecord::attach(se::Strategon& strategy) {
    strategy.registerStdIOCallback([this](std::shared_ptr<se::RPCStdOutPutData> data) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_output.emplace_back(data->m_eLevel, data->m_strText);
    });
}

HostRecord::Lines HostRecord::messages() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages;
}

HostRecord::Lines HostRecord::output() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_output;
}

void HostRecord::clearMessages() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_messages.clear();
}

void HostRecord::clearOutput() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_output.clear();
}
