#pragma once
#include <string>

namespace host {

// hostsim --quote-server: hosts the quote server for the Python client as the terminal does. It
// makes the RPC server on 127.0.0.1 with the port and limits of "../config/tickhub_server.ini",
// the quote server over it (edition "hov") with the sample quote subscriber of samplesFolder, which
// is also the data-source library's quote source, the library's backend and sector data of the same
// samples (history sector files go to the server's data folder),
// prints "quote server listening on 127.0.0.1:<port>" and serves until its standard input ends;
// then it stops the RPC server, waits until every connection is lost and releases the quote
// server. Returns the exit status: 0 after that, 1 when the server cannot be made.
int runQuoteServer(const std::string& samplesFolder);

}  // namespace host
