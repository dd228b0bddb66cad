/*
 * Maps request ids to formulas under one mutex. Only weak pointers are held, so a registration
 * does not keep a formula alive.
 */
#include "motorlib/FormulaManager.h"

namespace se {

void FormulaManager::registerFormula(const std::string& requestId, std::weak_ptr<IFormula> formula) {
    std::lock_guard<std::mutex> lock(m_formulasLock);
    // A second registration under the same id replaces the first.
    m_formulas[requestId] = std::move(formula);
}

void FormulaManager::removeFormula(const std::string& requestId) {
    std::lock_guard<std::mutex> lock(m_formulasLock);
    m_formulas.erase(requestId);
}

std::shared_ptr<IFormula> FormulaManager::getFormula(const std::string& requestId) const {
    std::lock_guard<std::mutex> lock(m_formulasLock);
    const auto found = m_formulas.find(requestId);
    // Null for an unknown id and also for a formula already destroyed, whose entry stays until
    // removeFormula.
    return found == m_formulas.end() ? nullptr : found->second.lock();
}

}  // namespace se

namespace utils {

template <>
se::FormulaManager* CSingletonT<se::FormulaManager>::instance() {
    static auto* manager = new se::FormulaManager();  // never destroyed: strategies may ask during exit
    return manager;
}

}  // namespace utils
