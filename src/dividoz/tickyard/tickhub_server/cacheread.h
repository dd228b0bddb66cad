#pragma once
// One read of a cached quote series, queued by requestFromCache on the request pool: what to read
// and where the late reply goes. The job keeps the connection alive until the reply is handed to
// it. The server is a plain pointer: it drains its request pool before it goes.
#include "rpcenvelope.h"

#include "quoter/TRegionInfo.h"
#include "quoter/TSMetaInfo.h"

namespace se {

class IPythonApiServer;

struct CacheRead {
    IPythonApiServer* server = nullptr;
    quoter::TSMetaInfo meta;  // market, code, record kind and period of the series
    quoter::TRegionInfo region;
    int drType = 0;
    int method = 0;  // carried with the read; nothing reads it
    long long seq = 0;
    kdservice::ConnectionPtr conn;
};

}  // namespace se
