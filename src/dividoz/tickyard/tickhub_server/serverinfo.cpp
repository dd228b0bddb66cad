// The server information handlers of the quote server.
#include "ipythonapiserver.h"

#include "datadirs.h"

namespace se {

// Whatever getCurrentDirUtf8 gives is passed on unchanged.
bool IPythonApiServer::getAppBinDir(std::string& result, long long, kdservice::ConnectionPtr) {
    result = getCurrentDirUtf8();
    return true;
}

// Only the exact edition text "hov" selects the root data directory; any other value, an empty one
// included, gets the user data directory.
bool IPythonApiServer::getDataDir(std::string& result, long long, kdservice::ConnectionPtr) {
    result = m_strEdition == "hov" ? getRootDataDir() : getUserDataDataDir();
    return true;
}

bool IPythonApiServer::getTag(bson::BSONObj& result, long long, kdservice::ConnectionPtr) {
    bson::BSONObjBuilder tag;
    tag.append("tag", "ra3");
    tag.append("version", "1.0");
    result = tag.obj();
    return true;
}

// Every client version is accepted.
bool IPythonApiServer::checkVersion(std::string, int& result, std::string& msg, long long,
                                    kdservice::ConnectionPtr) {
    // Both outputs are set whatever the version, so a text already in msg does not reach the
    // client.
    result = 1;
    msg.clear();
    return true;
}

}  // namespace se
