#pragma once
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace se {
class Strategon;
}

// What the host receives: the messages of the host message channel from construction to
// destruction, and the output blocks of the strategies attached. The engine hands them over on
// several threads (a script's printed text comes with the output thread's flush, while a test
// reads on its own thread or the work thread), so the records are read and changed under a lock.
class HostRecord {
public:
    using Lines = std::vector<std::pair<int, std::string>>;

    HostRecord();
    ~HostRecord();
    HostRecord(const HostRecord&) = delete;
    HostRecord& operator=(const HostRecord&) = delete;

    // Registers the strategy's output callback, which records into output.
    void attach(se::Strategon& strategy);

    Lines messages() const;  // code, text
    Lines output() const;    // level, text
    void clearMessages();
    void clearOutput();

private:
    mutable std::mutex m_lock;
    Lines m_messages;
    Lines m_output;
};
