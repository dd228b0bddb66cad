#include "hostrecord.h"

#include "motorlib/DataRequest.h"
#include "python/strategon.h"

HostRecord::HostRecord() {
    se::DataRequest::setMessageHandler([this](int code, const std::string& text) { messages.emplace_back(code, text); });
}

HostRecord::~HostRecord() { se::DataRequest::setMessageHandler(nullptr); }

void HostRecord::attach(se::Strategon& strategy) {
    strategy.registerStdIOCallback([this](std::shared_ptr<se::RPCStdOutPutData> data) {
        output.emplace_back(data->m_eLevel, data->m_strText);
    });
}
