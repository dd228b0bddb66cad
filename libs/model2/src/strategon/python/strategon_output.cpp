// Script output of the strategy object: the host's output callback and the texts it receives.
#include "enginelog.h"
#include "python/strategon.h"

#include "utils/Log.h"

namespace se {
namespace {

void logOutput(const std::string& requestId, const std::string& text) {
    // The level test comes first so that the line is not put together when INFO is off.
    if (utils::isEnabled(outputLogger(), utils::LOG_INFO))
        utils::appendLine(outputLogger(), utils::LOG_INFO, "reqid = " + requestId + ", output = " + text,
                          LOG4CXX_LOCATION);
}

}  // namespace

// Works on its arguments alone, so the callbacks made in registerStdIOCallback need no strategy
// object. The text is logged even without a host, whereas sendOutputInfo drops it unlogged.
void Strategon::forwardOutput(const std::string& requestId, const std::string& filePath, const StdIOCallback& host,
                              const std::string& text, EStdDataInfoLevel level) {
    logOutput(requestId, text);
    if (!host) return;
    host(std::make_shared<RPCStdOutPutData>(RPCStdOutPutData{filePath, requestId, text, level}));
}

void Strategon::registerStdIOCallback(StdIOCallback callback) {
    {
        std::lock_guard<std::mutex> lock(m_stdIOCallbackLock);
        m_stdIOCallback = callback;
    }
    // Copied into the callback below: an id or path changed later reaches only sendOutputInfo,
    // which reads the members on each call.
    const std::string requestId = m_strRequestId;
    const std::string filePath = m_strFilePath;
    const ContextInfo::OutputCallback forward = [requestId, filePath, callback](const std::string& text,
                                                                               EStdDataInfoLevel level) {
        forwardOutput(requestId, filePath, callback, text, level);
    };
    m_pStdIoRedirect->setCallback([forward](const std::string& text) { forward(text, STD_DATA_INFO); });
    m_contextInfo.setOutputCallback(forward);
}

void Strategon::sendOutputInfo(const std::string& text, EStdDataInfoLevel level) {
    StdIOCallback host;
    {
        // The callback is copied under the lock and called outside it; a host that registers a new
        // callback from within the call would otherwise lock a std::mutex its thread already
        // holds.
        std::lock_guard<std::mutex> lock(m_stdIOCallbackLock);
        host = m_stdIOCallback;
    }
    if (!host) return;
    auto record = std::make_shared<RPCStdOutPutData>(RPCStdOutPutData{m_strFilePath, m_strRequestId, text, level});
    logOutput(m_strRequestId, text);
    host(std::move(record));
}

}  // namespace se
