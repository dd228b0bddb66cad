#pragma once
// Binding of module functions whose arguments may be credentials (bank accounts, passwords): a
// call that does not fit raises TypeError naming the function, its signature and the position and
// type that did not fit, but never an argument's value, which the binding library's own message
// would show. A fitting call converts as the library does: str or bytes for a text, float or int
// (or another number) for a float, anything for an object.
#include <pybind11/options.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace se {
namespace checked {

template <class T>
struct Parameter;

template <>
struct Parameter<std::string> {
    static constexpr const char* name = "str";
    static bool convert(const pybind11::handle& value, std::string& out);
};

template <>
struct Parameter<double> {
    static constexpr const char* name = "float";
    static bool convert(const pybind11::handle& value, double& out);
};

template <>
struct Parameter<pybind11::object> {
    static constexpr const char* name = "object";
    static bool convert(const pybind11::handle& value, pybind11::object& out) {
        out = pybind11::reinterpret_borrow<pybind11::object>(value);
        return true;
    }
};

template <class R>
struct Result {
    static constexpr const char* name = "object";
};
template <>
struct Result<void> {
    static constexpr const char* name = "None";
};
template <>
struct Result<pybind11::list> {
    static constexpr const char* name = "list";
};

// "name(arg0: str, ...) -> None".
std::string signature(const char* function, std::initializer_list<const char*> parameters, const char* result);
// Raise TypeError: the wrong count, a keyword, the argument at position (from 0) not of its type.
[[noreturn]] void failCount(const std::string& signature, size_t wanted, size_t given);
[[noreturn]] void failKeywords(const std::string& signature);
[[noreturn]] void failArgument(const std::string& signature, size_t position, const char* wanted);

template <class R, class... Params, size_t... I>
pybind11::object call(R (*fn)(Params...), const std::string& signature, const pybind11::args& args,
                      std::index_sequence<I...>) {
    std::tuple<std::decay_t<Params>...> values;
    ((Parameter<std::decay_t<Params>>::convert(PyTuple_GET_ITEM(args.ptr(), I), std::get<I>(values))
          ? void()
          : failArgument(signature, I, Parameter<std::decay_t<Params>>::name)),
     ...);
    if constexpr (std::is_void_v<R>) {
        fn(std::get<I>(values)...);
        return pybind11::none();
    } else {
        return fn(std::get<I>(values)...);
    }
}

}  // namespace checked

// Registers fn under name in the module with checked arguments (positional only). Its docstring
// is the one the binding library generates for a function of these parameter types, the signature
// line, rather than that of the (*args, **kwargs) wrapper.
template <class R, class... Params>
void defChecked(pybind11::module_& m, const char* name, R (*fn)(Params...)) {
    const std::string signature = checked::signature(
        name, {checked::Parameter<std::decay_t<Params>>::name...}, checked::Result<R>::name);
    pybind11::options signatureAsDocstring;
    signatureAsDocstring.disable_function_signatures();
    m.def(
        name,
        [fn, signature](pybind11::args args, pybind11::kwargs keywords) {
            if (keywords.size() != 0) checked::failKeywords(signature);
            if (args.size() != sizeof...(Params)) checked::failCount(signature, sizeof...(Params), args.size());
            return checked::call(fn, signature, args, std::index_sequence_for<Params...>());
        },
        (signature + "\n").c_str());
}

}  // namespace se
