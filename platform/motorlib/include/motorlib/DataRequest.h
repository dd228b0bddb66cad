#pragma once
// The host terminal's message channel, as the strategy engine sees it.
#include <functional>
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
};

}  // namespace se
