#include "exprkit/IdGenerator.h"

namespace se {

std::string IdGenerator::genId(int kind, const std::string& formulaId, const std::string& code) {
    return std::to_string(kind) + "_" + formulaId + "_" + code + "_" + std::to_string(m_nNext.fetch_add(1));
}

}  // namespace se

namespace utils {

template <>
se::IdGenerator* CSingletonT<se::IdGenerator>::instance() {
    static auto* generator = new se::IdGenerator();  // never destroyed: runs may start during exit
    return generator;
}

}  // namespace utils
