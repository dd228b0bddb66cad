/*
 * Supplies the texts that the module loader reports through the ModuleLoadLog interface, one
 * method per stage of a load. The object holds no state, so the order of the lines comes from the
 * loader's calls alone. OrderRelayTest compares the lines of successful and failed loads letter
 * for letter, so a changed text needs a change there too.
 */
#include "RelayLoadLog.h"

#include "RelayLog.h"

namespace broker {
namespace {

class RelayLoadLog final : public ModuleLoadLog {
public:
    void loading() const override { RELAY_LOG_INFO(">>> loading broker modules..."); }
    void modulePath(const std::string& folder) const override { RELAY_LOG_INFO("==: [broker] module path: %s", folder); }
    void moduleList(const std::string& listValue) const override {
        RELAY_LOG_INFO("==: [broker] module list: %s", listValue);
    }
    void loadingModule(const std::string& listValue) const override {
        RELAY_LOG_INFO("------------- loading module [%s] -------------", listValue);
        // An empty text still writes a line, which sets the heading apart from what follows.
        RELAY_LOG_INFO("");
    }
    void configureFile(const std::string& listValue, const std::string& fileName) const override {
        RELAY_LOG_INFO("==: [%s] module configure file: %s", listValue, fileName);
    }
    // The relay loads every library name; no load of its reaches this.
    void disabled(const std::string& library) const override { RELAY_LOG_INFO(">>> disabled load module [%s]", library); }
    // Written after successful loads as well: the tests expect code 0 when the library opened and
    // a nonzero one when it did not.
    void lastError(int code) const override { RELAY_LOG_INFO(">>> load module last error [%d]", code); }
    // The loader's text goes to the client in the error reply; the line names the library only.
    void loadFailed(const std::string& library, const std::string&) const override {
        RELAY_LOG_INFO(">>> load module [%s] errror", library);
    }
    void noFactory(const std::string& library, const std::string&) const override {
        RELAY_LOG_INFO(">>> createBrokerModuleInstance [%s] errror", library);
    }
    void initFailed(const std::string& library, const std::string&) const override {
        RELAY_LOG_INFO(">>> [%s] init erro", library);
    }
    void succeeded(const std::string& library) const override {
        RELAY_LOG_INFO("");
        RELAY_LOG_INFO(">>> load module [%s] SUCCEED", library);
    }
};

}  // namespace

// Every call makes a new object, shared as const.
std::shared_ptr<const ModuleLoadLog> relayLoadLog() { return std::make_shared<RelayLoadLog>(); }

}  // namespace broker
