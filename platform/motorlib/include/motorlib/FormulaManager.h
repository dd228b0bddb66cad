#pragma once
// The host's strategy policies and its registry of strategy runs, reached as
// utils::CSingletonT<se::FormulaManager>::instance().
#include "utils/Singleton.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace se {

class IFormula;

class FormulaManager {
public:
    // The strategy runs of the process by request id: the host registers each run it creates and
    // removes it when it drops it. An entry does not keep its run alive. Any thread.
    void registerFormula(const std::string& requestId, std::weak_ptr<IFormula> formula);
    void removeFormula(const std::string& requestId);
    // The run registered under the id while it lives; empty otherwise.
    std::shared_ptr<IFormula> getFormula(const std::string& requestId) const;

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
    mutable std::mutex m_formulasLock;
    std::map<std::string, std::weak_ptr<IFormula>> m_formulas;
    std::atomic<int> m_nAllowPyFileIO{0};
    std::atomic<bool> m_bKestroQuoteMode{false};
};

}  // namespace se

// The one instance of the process lives in this library: a host and an engine that hides its
// symbols would otherwise each make their own from the template.
namespace utils {
template <>
se::FormulaManager* CSingletonT<se::FormulaManager>::instance();
}  // namespace utils
