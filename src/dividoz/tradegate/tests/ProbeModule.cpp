// A broker module for the gateway programs' tests. [probe] init=0 makes init fail. Requests:
// "status" answers {"count": <documents of the status getter>}, "throw" throws, "throwText" throws
// its params' "text", anything else answers what it received: {"function", "accountKey", "params",
// "onGateStrand": whether it runs on the engine's strand "trade_gate"}. onError and pushData write
// an INFO line (g_KDStdLogger) with what they got and whether they run on the module's loop; the
// destructor writes "probe destroyed".
// Built a second time with KD_PROBE_NULL_FACTORY, whose factory gives nothing.
#include "IBrokerModule.h"
#include "net/RPCEngine.h"
#include "net/RPCResponse.h"
#include "net/WireFormat.h"
#include "utils/Configuration.h"
#include "utils/Log.h"

#include <stdexcept>

namespace {

class ProbeModule final : public broker::IBrokerModule {
public:
    ~ProbeModule() override { KD_LOG_INFO(g_KDStdLogger, "probe destroyed"); }

    bool init(const boost::shared_ptr<utils::Configuration>& configuration) override {
        return configuration->readInt("probe", "init", 1) != 0;
    }
    void request(const std::string& function, const std::string& accountKey, const bson::BSONObj& params, long long seq,
                 const boost::shared_ptr<net::NetConnection>& connection) override {
        if (function == "throw") throw std::runtime_error("probe failure");
        if (function == "throwText") throw std::runtime_error(params.getField("text").str());
        bson::BSONObjBuilder result;
        if (function == "status")
            result.append("count", static_cast<int>(m_statusGetter().size()));
        else {
            result.append("function", function);
            result.append("accountKey", accountKey);
            result.append("params", params);
            result.append("onGateStrand", m_engine && m_engine->getStrand("trade_gate")->running_in_this_thread());
        }
        net::sendRPCResponse(result.obj(), bson::BSONObj(), seq, connection, net::FRAME_REPLY, 0);
    }
    void onError(const bson::BSONObj& error, const std::string& moduleKey, long long,
                 const boost::shared_ptr<net::NetConnection>&) override {
        KD_LOG_INFO(g_KDStdLogger, "probe onError {0} {1} on its loop: {2}", moduleKey, error.jsonString(), onOwnLoop());
    }
    void pushData(const bson::BSONObj& document) override {
        KD_LOG_INFO(g_KDStdLogger, "probe pushData {0} on its loop: {1}", document.jsonString(), onOwnLoop());
    }
    void setRPCServer(const boost::shared_ptr<net::RPCServer>& server) override { m_server = server; }
    void setRPCEngine(net::RPCEngine* engine) override { m_engine = engine; }

private:
    bool onOwnLoop() const { return m_ioService && m_ioService->get_executor().running_in_this_thread(); }

    net::RPCEngine* m_engine = nullptr;
    boost::shared_ptr<net::RPCServer> m_server;
};

}  // namespace

extern "C" broker::IBrokerModule* createBrokerModuleInstance() {
#ifdef KD_PROBE_NULL_FACTORY
    return nullptr;
#else
    return new ProbeModule();
#endif
}
