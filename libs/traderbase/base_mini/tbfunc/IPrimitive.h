#pragma once
#include "tbfunc/CQuoteRequest.h"

#include "corerecs/AccountInfo.h"
#include "corerecs/PriceData.h"
#include "orderrecs/OrderInfo.h"

#include "recbag/IData.h"
#include "utils/KDError.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <utility>

namespace kdservice {

// The host's trading and quote primitive: orders, cancels, quote subscriptions and queries,
// session tags, request ids and the clock. Every operation has a default body, so a host
// implementation overrides only what it serves. The host may run the callbacks of order, cancel
// and subscribeQuote on any thread of its own: callers bind them to their own strand or lock.
class IPrimitive {
public:
    using ReplyCallback = boost::function<void(utils::KDError, boost::shared_ptr<IData>)>;
    using QuoteCallback = boost::function<void(boost::shared_ptr<CPriceData>)>;

    IPrimitive() = default;
    IPrimitive(const IPrimitive&) = default;
    IPrimitive& operator=(const IPrimitive&) = default;
    virtual ~IPrimitive();

    virtual void init();
    // Sends the order; the callback later receives the error and the broker's reply record.
    // The default accepts the order silently and never calls back.
    virtual void order(const boost::shared_ptr<CAccountInfo>& account, const boost::shared_ptr<COrderInfo>& order,
                       const ReplyCallback& callback, bool, bool);
    // Cancels the order; a callback without reply record means no response. Default: nothing.
    virtual void cancel(const boost::shared_ptr<CAccountInfo>& account, const boost::shared_ptr<IData>& order,
                        const ReplyCallback& callback, bool, bool);
    // The request id of the subscription; the callback receives each snapshot. Default: -1.
    virtual int64_t subscribeQuote(int platform, const std::string& market, const std::string& code,
                                   const QuoteCallback& callback);
    virtual void unSubscribeQuote(int platform, const std::string& market, const std::string& code,
                                  int64_t requestId);
    // The latest snapshot, or an empty pointer (the default).
    virtual boost::shared_ptr<CPriceData> queryQuote(int platform, const std::string& market,
                                                     const std::string& code);
    virtual std::string getSessionTag(const boost::shared_ptr<CAccountInfo>& account);  // default ""
    virtual int getRequestId(const boost::shared_ptr<CAccountInfo>& account);           // default 0
    // Whole seconds since the epoch, from the clock source of utils.
    virtual int64_t getCurrentTime() const;
    // Seconds since the epoch with their fraction (utils::getTime).
    virtual double getCurrentTimeDouble() const;
    virtual std::string getOrderAddr() const;     // default ""
    virtual std::string getTaskServerIp() const;  // default ""
    virtual bool isConnected() const;             // default true
    virtual std::string getTaskLocalInfo(const std::pair<int, int>&);  // default ""
    virtual bool useMachTimeTranHkPriceType() const;                   // default false

    // Subscribes through subscribeQuote and returns the handle of that subscription, holding
    // whatever id subscribeQuote returned.
    boost::shared_ptr<CQuoteRequest> subQuote(int platform, const std::string& market, const std::string& code,
                                              const QuoteCallback& callback);
};

}  // namespace kdservice
