#pragma once
// The module functions of the host's key store (save_py_key, get_py_key): a script keeps texts of
// at most 5000 bytes under keys of at most 5000 bytes, through the host's hooks, and gets the
// host's result code and message back.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// (code, message).
pybind11::tuple savePyKey(const std::string& key, const std::string& value);
// (value, code, message); (code, message) for a key that is too long.
pybind11::tuple getPyKey(const std::string& key);

}  // namespace se
