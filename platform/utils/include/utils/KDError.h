#pragma once
#include <string>

namespace utils {

// The error value passed with callbacks and results: a code (0 is success) and a text.
// Thrown as an exception object too, so it derives from nothing and is copied by value.
class KDError {
public:
    KDError() = default;
    explicit KDError(int id) : m_nErrorId(id) {}
    KDError(int id, std::string msg) : m_nErrorId(id), m_strErrorMsg(std::move(msg)) {}

    void setErrorId(int id) { m_nErrorId = id; }
    void setErrorMsg(const std::string& msg) { m_strErrorMsg = msg; }
    bool isSuccess() const { return m_nErrorId == 0; }
    int errorID() const { return m_nErrorId; }
    const std::string& errorMsg() const { return m_strErrorMsg; }

    bool operator==(const KDError& o) const {
        return m_nErrorId == o.m_nErrorId && m_strErrorMsg == o.m_strErrorMsg;
    }
    bool operator!=(const KDError& o) const { return !(*this == o); }

private:
    int m_nErrorId = 0;
    std::string m_strErrorMsg;
};

}  // namespace utils
