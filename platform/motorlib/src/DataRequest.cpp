#include "motorlib/DataRequest.h"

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

}  // namespace

void DataRequest::setMessageHandler(MessageHandler next) {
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
    if (current) current(code, text);
}

}  // namespace se
