/*
 * Guards the host's key store for scripts. Both functions test the byte sizes first and then
 * whether FormulaEnv holds a hook, so a hook sees only keys and texts within the limit; what it
 * writes goes back as a Python tuple.
 */
#include "function/keystore.h"

#include "motorlib/FormulaEnv.h"

namespace py = pybind11;

namespace se {
namespace {

// Measured with std::string::size(), so bytes count and not characters: of characters taking three
// UTF-8 bytes, 1666 fit (4998 bytes).
constexpr size_t kMaxBytes = 5000;
constexpr int kNoHostCode = -99999;
const char* const kKeyTooLong = "key长度超过最大限制，最长5000字节";
const char* const kValueTooLong = "value长度超过最大限制，最长5000字节";
const char* const kNoHost = "接口初始化失败！";

}  // namespace

py::tuple savePyKey(const std::string& key, const std::string& value) {
    if (key.size() > kMaxBytes) return py::make_tuple(-1, kKeyTooLong);
    if (value.size() > kMaxBytes) return py::make_tuple(-1, kValueTooLong);
    if (!FormulaEnv::s_fSavePythonParam) return py::make_tuple(kNoHostCode, kNoHost);
    int code = 0;
    std::string message;
    FormulaEnv::s_fSavePythonParam(key, value, code, message);
    return py::make_tuple(code, message);
}

py::tuple getPyKey(const std::string& key) {
    if (key.size() > kMaxBytes) return py::make_tuple(-1, kKeyTooLong);
    if (!FormulaEnv::s_fGetPythonParam) return py::make_tuple(std::string(), kNoHostCode, kNoHost);
    int code = 0;
    std::string value, message;
    FormulaEnv::s_fGetPythonParam(key, value, code, message);
    return py::make_tuple(value, code, message);
}

}  // namespace se
