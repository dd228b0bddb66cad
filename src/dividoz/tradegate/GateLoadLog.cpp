// The gateway program's lines of a module load.
#include "ModuleLoadLog.h"

#include "utils/Log.h"

namespace broker {
namespace {

// Holds no state and turns each callback of a module load into log lines at INFO level, failures
// included, so a search for ERROR lines does not find a failed load.
class GateLoadLog final : public ModuleLoadLog {
public:
    void loading() const override { KD_LOG_INFO(g_KDStdLogger, ">>> loading broker modules..."); }
    void modulePath(const std::string& folder) const override {
        KD_LOG_INFO(g_KDStdLogger, "==: [broker] module path: {0}", folder);
    }
    void moduleList(const std::string& listValue) const override {
        KD_LOG_INFO(g_KDStdLogger, "==: [broker] module list: {0}", listValue);
    }
    // Writes nothing, so the start of a single module leaves no line of its own.
    void loadingModule(const std::string&) const override {}
    // The unnamed first argument is not logged; only the file name is.
    void configureFile(const std::string&, const std::string& fileName) const override {
        KD_LOG_INFO(g_KDStdLogger, "==: [broker] module configure file: {0}", fileName);
    }
    void disabled(const std::string& library) const override {
        KD_LOG_INFO(g_KDStdLogger, ">>> disabled load module {0}", library);
    }
    void lastError(int code) const override { KD_LOG_INFO(g_KDStdLogger, ">>> load module last error {0}", code); }
    // Two lines, the reason first and the library second, so the first line alone does not name
    // the library unless detail does.
    void loadFailed(const std::string& library, const std::string& detail) const override {
        KD_LOG_INFO(g_KDStdLogger, ">>> load module {0}", detail);
        KD_LOG_INFO(g_KDStdLogger, ">>> load module {0} errror", library);
    }
    // The reason line is left out when detail is empty, while the closing line is written either
    // way.
    void noFactory(const std::string& library, const std::string& detail) const override {
        if (!detail.empty()) KD_LOG_INFO(g_KDStdLogger, ">>> createBrokerModuleInstance {0}: {1}", library, detail);
        KD_LOG_INFO(g_KDStdLogger, ">>> createBrokerModuleInstance {0} errror", library);
    }
    // One line in both cases: library "a.so" with detail "no file" gives ">>> a.so init error: no
    // file", and with an empty detail ">>> a.so init error".
    void initFailed(const std::string& library, const std::string& detail) const override {
        if (detail.empty())
            KD_LOG_INFO(g_KDStdLogger, ">>> {0} init error", library);
        else
            KD_LOG_INFO(g_KDStdLogger, ">>> {0} init error: {1}", library, detail);
    }
    void succeeded(const std::string& library) const override {
        KD_LOG_INFO(g_KDStdLogger, ">>> load module {0} SUCCEED", library);
    }
};

}  // namespace

// Makes a new object at each call; as they carry no state, they are interchangeable.
std::shared_ptr<const ModuleLoadLog> gateLoadLog() { return std::make_shared<GateLoadLog>(); }

}  // namespace broker
