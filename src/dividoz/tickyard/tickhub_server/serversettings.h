#pragma once
// The deployment's settings of the quote server, in the INI file "../config/tickhub_server.ini"
// beside the programs' bin folder (format in the file itself):
//   [rpc] auth   1 (the default, also when the file or the key is absent): every request but
//                "authPid" needs a session whose client logged in by process id; 0: none does
//   [rpc] port   the port of the host's RPC server on 127.0.0.1 (0: a free one)
//   [net] ...    the RPC layer's limits (net::readNetSettings)
#include <string>

namespace se {

constexpr const char* kServerSettingsFile = "../config/tickhub_server.ini";

// The authentication switch of the settings file at `path`.
bool readRpcAuthSwitch(const std::string& path = kServerSettingsFile);

}  // namespace se
