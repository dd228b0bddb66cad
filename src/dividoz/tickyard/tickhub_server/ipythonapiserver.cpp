#include "ipythonapiserver.h"

#include "processorcount.h"
#include "serverlog.h"
#include "serversettings.h"
#include "utils/Log.h"
#include "utils/ThreadName.h"

#include <boost/make_shared.hpp>

#include <exception>

namespace se {

IPythonApiServer::IPythonApiServer(boost::shared_ptr<net::RPCServer> server) { m_pRPCServer = std::move(server); }

IPythonApiServer::~IPythonApiServer() {
    // The data source's callbacks hold this server and the session strands: every subscription
    // ends there first, so nothing more is queued. Sessions hold work on the response loop: they
    // are released next, then the pools' own work, and every thread leaves its loop (running what
    // is queued) before the loops, the quote source and the RPC server reference go.
    for (const std::shared_ptr<Session>& session : m_sessions.removeAll())
        if (const auto serverSession = std::dynamic_pointer_cast<IPythonApiServerSession>(session))
            serverSession->endSubscriptions();
    m_responseWork.reset();
    m_downloadWork.reset();
    m_requestWork.reset();
    m_responseThreads.join_all();
    m_downloadThreads.join_all();
    m_requestThreads.join_all();
}

void IPythonApiServer::init(const std::string& edition) {
    m_strEdition = edition;
    m_bRpcAuth = readRpcAuthSwitch();
    KD_LOG_INFO(serverLogger(), "IPythonApiServer::set rpc auth={}", m_bRpcAuth ? "true" : "false");
    if (!m_bRpcAuth)
        KD_LOG_WARN(serverLogger(),
                    "IPythonApiServer::init the login by process id is off ([rpc] auth=0 in {}): every local "
                    "process that connects is served",
                    kServerSettingsFile);
    // The pools run before the functions are registered, so no request finds them missing.
    m_responseWork = boost::make_shared<boost::asio::io_service::work>(m_responseLoop);
    startPool(m_responseLoop, m_responseThreads, "tickhub_resp_", threadsPerProcessor());
    m_downloadWork = boost::make_shared<boost::asio::io_service::work>(m_downloadLoop);
    startPool(m_downloadLoop, m_downloadThreads, "tickhub_download_", 1);
    m_requestWork = boost::make_shared<boost::asio::io_service::work>(m_requestLoop);
    startPool(m_requestLoop, m_requestThreads, "tickhub_req_", threadsPerProcessor());
    registerFuncs();
}

void IPythonApiServer::startPool(boost::asio::io_service& loop, boost::thread_group& threads,
                                 const std::string& prefix, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        // The thread names itself: only a thread's own call reaches the system's name of it.
        threads.create_thread([&loop, name] {
            utils::setThreadName(name);
            for (;;) {
                boost::system::error_code ignored;
                try {
                    loop.run(ignored);
                    return;
                } catch (const std::exception& e) {
                    // A job that throws is dropped; the pool keeps its thread.
                    KD_LOG_ERROR(serverLogger(), "{}: a job ended with an exception and was dropped: {}", name,
                                 e.what());
                } catch (...) {
                    KD_LOG_ERROR(serverLogger(), "{}: a job ended with an exception and was dropped", name);
                }
            }
        });
    }
}

void IPythonApiServer::setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> source) {
    std::atomic_store(&m_pQuoteSource, std::move(source));
}

std::shared_ptr<quoter::IQuoteSub> IPythonApiServer::quoteSubscriber() const {
    return std::atomic_load(&m_pQuoteSource);
}

std::shared_ptr<IPythonApiServerSession> IPythonApiServer::findSession(const kdservice::ConnectionPtr& conn) const {
    return std::dynamic_pointer_cast<IPythonApiServerSession>(m_sessions.find(conn));
}

}  // namespace se
