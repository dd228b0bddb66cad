#pragma once
// Request ids of formula runs, reached as utils::CSingletonT<se::IdGenerator>::instance().
#include "utils/Singleton.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace se {

class IdGenerator {
public:
    // A fresh id for a run of the formula on the code: "<kind>_<formula id>_<code>_<n>", n counting
    // from 1 in the process. Any thread.
    std::string genId(int kind, const std::string& formulaId, const std::string& code);

private:
    std::atomic<int64_t> m_nNext{1};
};

}  // namespace se

// The one instance of the process lives in this library, whose users may hide their symbols.
namespace utils {
template <>
se::IdGenerator* CSingletonT<se::IdGenerator>::instance();
}  // namespace utils
