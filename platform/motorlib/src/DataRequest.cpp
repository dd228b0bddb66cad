/*
 * Keeps two process-wide slots, a message handler and a quote subscriber, which the methods below
 * set and read. A mutex guards the handler and the atomic shared_ptr functions guard the
 * subscriber, so either can be replaced while other threads use it.
 */
#include "motorlib/DataRequest.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace se {
namespace {

std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}

DataRequest::MessageHandler& handler() {
    static auto* h = new DataRequest::MessageHandler();  // never destroyed: messages may come during exit
    return *h;
}

std::shared_ptr<quoter::IQuoteSub>& quoteSubscriber() {
    static auto* subscriber = new std::shared_ptr<quoter::IQuoteSub>();  // never destroyed, like the handler
    return *subscriber;
}

}  // namespace

void DataRequest::setMessageHandler(MessageHandler next) {
    // Declared outside the locked block so that the old handler is destroyed after the unlock; a
    // destructor that came back here would otherwise block on the mutex.
    MessageHandler previous;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        previous.swap(handler());
        handler() = std::move(next);
    }
}

void DataRequest::sendMessage(int code, const std::string& text) {
    MessageHandler current;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        current = handler();
    }
    // Called on a copy and without the lock, so a handler may itself send messages or set another
    // handler.
    if (current) current(code, text);
}

std::shared_ptr<quoter::IQuoteSub> DataRequest::getIQuoteSub() { return std::atomic_load(&quoteSubscriber()); }

void DataRequest::setIQuoteSub(std::shared_ptr<quoter::IQuoteSub> subscriber) {
    std::atomic_store(&quoteSubscriber(), std::move(subscriber));
}

std::shared_ptr<kdservice::CInstrumentDetail> DataRequest::getInstrumentDetail(const std::string& market,
                                                                               const std::string& code) {
    const std::shared_ptr<quoter::IQuoteSub> subscriber = getIQuoteSub();
    return subscriber ? subscriber->getInstrumentDetail(market, code) : nullptr;
}

}  // namespace se
