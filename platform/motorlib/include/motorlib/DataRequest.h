#pragma once
// The host terminal's message channel and quote subscriber, as the strategy engine sees them.
#include "quoter/IQuoteSub.h"

#include <functional>
#include <memory>
#include <string>

namespace se {

// Coded messages from the engine to the host (code 23 carries error texts). The host installs the
// handler that receives them; without one a message goes nowhere.
class DataRequest {
public:
    using MessageHandler = std::function<void(int code, const std::string& text)>;

    // Replaces the earlier handler; an empty handler drops every later message. Any thread.
    static void setMessageHandler(MessageHandler handler);

    // Calls the handler on the calling thread. Any thread; the handler runs without a lock of
    // ours held, so it may itself send messages or replace the handler.
    static void sendMessage(int code, const std::string& text);

    // The process's quote subscriber, which every new strategy context starts with; empty until
    // the host sets one. Any thread.
    static std::shared_ptr<quoter::IQuoteSub> getIQuoteSub();
    static void setIQuoteSub(std::shared_ptr<quoter::IQuoteSub> subscriber);

    // The static data of an instrument from the quote subscriber; empty without a subscriber or
    // when it does not know the instrument. Any thread.
    static std::shared_ptr<kdservice::CInstrumentDetail> getInstrumentDetail(const std::string& market,
                                                                              const std::string& code);
};

}  // namespace se
