#pragma once
#include <atomic>
#include <string>

namespace kdservice {

// Joins the fields of an order's terminal identity text.
inline const std::string ORDER_LOCAL_INFO_SPLITTER = "|";
// The department number of an institution's root department.
constexpr int ROOT_DEPARTMENT = 0;
// The institution id that means no institution.
constexpr int INVALID_INSTITUTION = -1;
// When on, account log keys carry the account's optional key as a fifth part. Set at start.
inline std::atomic<bool> g_useOptionalKey{false};

}  // namespace kdservice
