#pragma once
// The host stand-in's answer to every order and cancel: it has no broker connection.
#include "utils/KDError.h"

namespace host {

constexpr int HOST_NO_BROKER_ERROR = -1;

inline utils::KDError noBrokerError() {
    return utils::KDError(HOST_NO_BROKER_ERROR, "the host stand-in has no broker connection");
}

}  // namespace host
