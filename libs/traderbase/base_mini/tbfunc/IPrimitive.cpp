/*
 * Supplies the neutral behaviour a host gets for operations it does not override: empty bodies,
 * empty texts, fixed values and the clock. subQuote is the one non-virtual operation; it builds
 * its handle on top of the virtual subscribeQuote.
 */
#include "tbfunc/IPrimitive.h"

#include "utils/Clock.h"
#include "utils/DateTime.h"

#include <boost/make_shared.hpp>

namespace kdservice {

IPrimitive::~IPrimitive() = default;

void IPrimitive::init() {}

// The callback is dropped without being called, so a caller must not wait for a reply here.
void IPrimitive::order(const boost::shared_ptr<CAccountInfo>&, const boost::shared_ptr<COrderInfo>&,
                       const ReplyCallback&, bool, bool) {}

void IPrimitive::cancel(const boost::shared_ptr<CAccountInfo>&, const boost::shared_ptr<IData>&,
                        const ReplyCallback&, bool, bool) {}

int64_t IPrimitive::subscribeQuote(int, const std::string&, const std::string&, const QuoteCallback&) {
    return -1;
}

void IPrimitive::unSubscribeQuote(int, const std::string&, const std::string&, int64_t) {}

boost::shared_ptr<CPriceData> IPrimitive::queryQuote(int, const std::string&, const std::string&) {
    return {};
}

std::string IPrimitive::getSessionTag(const boost::shared_ptr<CAccountInfo>&) { return ""; }

int IPrimitive::getRequestId(const boost::shared_ptr<CAccountInfo>&) { return 0; }

// Integer division drops the milliseconds: 1999 ms gives 1.
int64_t IPrimitive::getCurrentTime() const {
    return utils::clockSource()->nowMs() / 1000;
}

double IPrimitive::getCurrentTimeDouble() const { return utils::getTime(); }

std::string IPrimitive::getOrderAddr() const { return ""; }

std::string IPrimitive::getTaskServerIp() const { return ""; }

bool IPrimitive::isConnected() const { return true; }

std::string IPrimitive::getTaskLocalInfo(const std::pair<int, int>&) { return ""; }

bool IPrimitive::useMachTimeTranHkPriceType() const { return false; }

// A handle is returned even when nothing was subscribed, so test m_nRequestId for -1, not the
// pointer.
boost::shared_ptr<CQuoteRequest> IPrimitive::subQuote(int platform, const std::string& market,
                                                      const std::string& code, const QuoteCallback& callback) {
    // Runs the host's override if there is one. Its callback may fire on another thread before the
    // handle below exists.
    const int64_t requestId = subscribeQuote(platform, market, code, callback);
    return boost::make_shared<CQuoteRequest>(requestId, platform, market, code);
}

}  // namespace kdservice
