// "future_trade", the relay's one RPC function: each request goes to the broker module of its
// (platform, broker) pair on a strand, or is refused at once with the error reply.
#include "COrderRelay.h"

#include "RelayLog.h"
#include "RelayRequest.h"
#include "net/RPCResponse.h"
#include "net/RPCServer.h"
#include "net/WireFormat.h"
#include "utils/Codec.h"
#include "utils/Encoding.h"
#include "utils/KDError.h"

#include <boost/weak_ptr.hpp>

#include <exception>

namespace broker {
namespace {

// Named once because two places depend on it: onFutureTrade lets this function through without a
// login, and doRequest answers it from the relay's own status list instead of calling the module.
const char* const kStatusFunction = "queryExchangeStatus";

// A pair without module, or an account without a login on the connection.
std::string notAuthorised(const RelayRequest& request) {
    return relayText("模块未授权 平台号 %1% 经纪商编号 %2%", request.platformId, request.brokerId);
}
// A pair whose latest load failed.
std::string notLoaded(const RelayRequest& request) {
    return relayText("模块动态库未加载 平台号 %1% 经纪商编号 %2%", request.platformId, request.brokerId);
}

}  // namespace

// Returns null on every path; the real answer travels separately over the connection under seq,
// either from handleError here or later from doRequest on a strand.
bson::BSONObj COrderRelay::onFutureTrade(const bson::BSONObj& request, long long seq, const ConnectionPtr& connection) {
    // Captures by reference, which holds because it is called only while this function runs; it
    // must not go into the posted work.
    const auto refuse = [&](const std::string& text) { handleError("error occurred, " + text, "", seq, connection); };
    try {
        const RelayRequest parsed = parseRequest(request);
        const std::string accountKey = parsed.moduleAccountKey();
        // Three outcomes are told apart below: no item (no load of the pair is recorded), an item
        // with a null module (its load failed), and an item with a module.
        boost::shared_ptr<TModuleItem> item = m_loader->findModule(parsed.moduleKey());
        if (parsed.function == "login") {
            // A pair whose earlier load failed is loaded again here, so a corrected configuration
            // takes effect at the next login.
            if (!item || !item->module) item = loadModule(parsed.moduleKey());
            // Comes after the load: when loadModule throws, the handlers below answer and the
            // account is not recorded for this connection.
            m_logins.add(connection, accountKey);
        } else if (!item) {
            refuse(notAuthorised(parsed));
            return utils::bsonNull();
        } else if (!item->module) {
            refuse(notLoaded(parsed));
            return utils::bsonNull();
        } else if (parsed.function != kStatusFunction && !m_logins.has(connection, accountKey)) {
            refuse(notAuthorised(parsed));
            return utils::bsonNull();
        }
        // Work on one strand does not overlap, while the two strands may run side by side, so a
        // slow query does not hold up orders.
        const StrandPtr& strand = parsed.onOrderStrand() ? m_orderStrand : m_queryStrand;
        // Weakly held: see onError.
        const boost::weak_ptr<COrderRelay> self = shared_from_this();
        const boost::weak_ptr<TModuleItem> target = item;
        const HeldConnection held{m_workers, connection};
        // The work runs after this function has returned, so it takes copies of what it needs. If
        // the relay or the item is gone by then, the request is dropped without a reply.
        strand->post([self, target, function = parsed.function, accountKey, record = parsed.record, seq, held]() {
            const boost::shared_ptr<COrderRelay> alive = self.lock();
            const boost::shared_ptr<TModuleItem> module = target.lock();
            if (alive && module) alive->doRequest(module, function, accountKey, record, seq, held.connection);
        });
    } catch (const std::runtime_error& e) {
        // The loader's reason, which may carry names from the configuration.
        handleError("exception occurred, ", e.what(), seq, connection);
    } catch (const std::exception& e) {
        handleError(std::string("exception occurred, ") + e.what(), "", seq, connection);
    } catch (...) {
        handleError("unknown exception occurred in request", "", seq, connection);
    }
    return utils::bsonNull();
}

void COrderRelay::doRequest(const boost::shared_ptr<TModuleItem>& item, const std::string& function,
                            const std::string& moduleAccountKey, const bson::BSONObj& params, long long seq,
                            const ConnectionPtr& connection) {
    if (function == kStatusFunction) {
        net::sendRPCResponse(statusAnswer(getStatusList()), bson::BSONObj(), seq, connection, net::FRAME_REPLY, 0);
        return;
    }
    // What the module throws is answered here, so that it never reaches the engine's loop.
    try {
        // The module gets seq and the connection, because it sends its own answer; nothing is
        // returned here.
        item->module->request(function, moduleAccountKey, params, seq, connection);
    } catch (const std::exception& e) {
        handleError("exception occurred, ", e.what(), seq, connection);
    } catch (const utils::KDError& e) {
        handleError("exception occurred, ", e.errorMsg(), seq, connection);
    } catch (...) {
        handleError("unknown exception occurred in request", "", seq, connection);
    }
}

// Takes the text in two parts because only outsideText may be GBK. The relay's own message is
// UTF-8 already, and converting it too would garble it.
void COrderRelay::handleError(const std::string& message, const std::string& outsideText, long long seq,
                              const ConnectionPtr& connection) {
    // The text goes in as an argument, so a percent sign in it is not read as a format directive.
    RELAY_LOG_ERROR("%1% seq: %2%", message + outsideText, seq);
    const bool convert = m_loader && m_loader->textConversion() != 0;
    bson::BSONObjBuilder reply;
    reply.append("success", false);
    reply.append("error", message + (convert ? utils::gbk2utf8(outsideText) : outsideText));
    net::RPCServer::sendData(reply.obj(), seq, connection, net::ANSWER_ERROR, 0);
}

}  // namespace broker
