#pragma once
// The one request-handling algorithm behind every handler of the skeleton. The value types come
// from the operation's own signature: its leading parameters are the inputs, the non-const
// references after them the outputs, and the last two the sequence number and the connection.
#include "rpcenvelope.h"
#include "rpcvalues.h"

#include <bson/bson.hpp>

#include <array>
#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kdservice {
namespace rpc_detail {

template <std::size_t N>
using Keys = std::array<const char*, N>;

template <typename... K>
constexpr Keys<sizeof...(K)> keys(K... names) {
    return {names...};
}

template <typename P>
constexpr bool isOutput = std::is_lvalue_reference<P>::value && !std::is_const<std::remove_reference_t<P>>::value;

template <typename... P>
constexpr std::size_t countInputs() {
    return (0 + ... + (isOutput<P> ? 0 : 1));
}

// True when no input follows an output.
template <typename... P>
constexpr bool inputsFirst() {
    constexpr bool outputs[] = {false, isOutput<P>...};
    for (std::size_t i = 2; i < sizeof(outputs); ++i)
        if (outputs[i - 1] && !outputs[i]) return false;
    return true;
}

// Throws the refusal of a call the per-call check turned down: {"error": "not logined"}.
[[noreturn]] void refuseNotLogined();

template <typename Params, typename Server, typename Operation, std::size_t NIn, std::size_t NOut, std::size_t... I>
bson::BSONObj handleValues(Server& server, Operation operation, const char* name, const Keys<NIn>& inputs,
                           const Keys<NOut>& outputs, const bson::BSONObj& request, long long seq,
                           const ConnectionPtr& connection, unsigned char flag, std::index_sequence<I...>) {
    static_assert(std::is_same<std::tuple_element_t<sizeof...(I), Params>, long long>::value &&
                      std::is_same<std::tuple_element_t<sizeof...(I) + 1, Params>, ConnectionPtr>::value,
                  "an operation ends with the sequence number and the connection");
    static_assert(sizeof...(I) == NIn + NOut, "one key per input and output");
    static_assert(countInputs<std::tuple_element_t<I, Params>...>() == NIn, "one key per input");
    static_assert(inputsFirst<std::tuple_element_t<I, Params>...>(), "inputs come before outputs");

    const ConnectionPtr conn = connection;
    const bson::BSONObj params = request;
    if (!server.testConnection(name, params, seq, conn)) refuseNotLogined();

    std::tuple<std::decay_t<std::tuple_element_t<I, Params>>...> values(
        startingValue<std::decay_t<std::tuple_element_t<I, Params>>>()...);
    [[maybe_unused]] const auto readInput = [&](auto index) {
        constexpr std::size_t i = decltype(index)::value;
        if constexpr (i < NIn) readParam(params, inputs[i], std::get<i>(values));
    };
    (readInput(std::integral_constant<std::size_t, I>()), ...);

    if (!(server.*operation)(std::get<I>(values)..., seq, conn)) return bson::BSONObj();

    sendReply(conn, seq, flag, 0, [&](bson::BSONObjBuilder& replyParams) {
        [[maybe_unused]] const auto writeOutput = [&](auto index) {
            constexpr std::size_t i = decltype(index)::value;
            if constexpr (i >= NIn) writeResult(replyParams, outputs[i - NIn], std::get<i>(values));
        };
        (writeOutput(std::integral_constant<std::size_t, I>()), ...);
    });
    return bson::BSONObj();
}

// Runs the request-handling steps for one function: the per-call check under its name, its
// inputs read from the request (absent keys keep their starting values), the operation called,
// and, when it returns true, the reply with its outputs under their keys.
template <typename Server, typename... P, std::size_t NIn, std::size_t NOut>
bson::BSONObj handleRequest(Server& server, bool (Server::*operation)(P...), const char* name,
                            const Keys<NIn>& inputs, const Keys<NOut>& outputs, const bson::BSONObj& request,
                            long long seq, const ConnectionPtr& connection, unsigned char flag) {
    static_assert(sizeof...(P) >= 2, "an operation ends with the sequence number and the connection");
    return handleValues<std::tuple<P...>>(server, operation, name, inputs, outputs, request, seq, connection, flag,
                                          std::make_index_sequence<sizeof...(P) - 2>());
}

}  // namespace rpc_detail
}  // namespace kdservice
