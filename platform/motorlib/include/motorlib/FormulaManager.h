#pragma once
// The host's strategy policies, reached as utils::CSingletonT<se::FormulaManager>::instance().
#include <atomic>

namespace se {

class FormulaManager {
public:
    // The file-I/O policy for strategy scripts: 1 forbids file access, 2 allows writing, any other
    // value allows everything. 0 until the host sets it. Any thread.
    int isAllowPyFileIO() const { return m_nAllowPyFileIO.load(); }
    void setAllowPyFileIO(int policy) { m_nAllowPyFileIO.store(policy); }

    // The host's quote mode, in which the cache may build a period from bars of another one and
    // the strategy context then also requests that base period. Off until the host turns it on.
    // Any thread.
    bool isKestroQuoteMode() const { return m_bKestroQuoteMode.load(); }
    void setKestroQuoteMode(bool on) { m_bKestroQuoteMode.store(on); }

private:
    std::atomic<int> m_nAllowPyFileIO{0};
    std::atomic<bool> m_bKestroQuoteMode{false};
};

}  // namespace se
