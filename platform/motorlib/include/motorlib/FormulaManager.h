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

private:
    std::atomic<int> m_nAllowPyFileIO{0};
};

}  // namespace se
