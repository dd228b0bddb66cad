#pragma once
// The lines a module load writes, step by step. Both programs share one loader; each chooses the
// texts of these lines and where they go. gateLoadLog() is the gateway program's: INFO lines
// through the common log path (g_KDStdLogger).
#include <memory>
#include <string>

namespace broker {

class ModuleLoadLog {
public:
    virtual ~ModuleLoadLog() = default;

    // Before the loader settings are read.
    virtual void loading() const = 0;
    virtual void modulePath(const std::string& folder) const = 0;
    virtual void moduleList(const std::string& listValue) const = 0;
    // Past the check that the folder and the list value are set.
    virtual void loadingModule(const std::string& listValue) const = 0;
    virtual void configureFile(const std::string& listValue, const std::string& fileName) const = 0;
    virtual void disabled(const std::string& library) const = 0;
    // The system's error code after the library load, whether or not the library loaded.
    virtual void lastError(int code) const = 0;
    // detail: the library's path and the system loader's text.
    virtual void loadFailed(const std::string& library, const std::string& detail) const = 0;
    // No factory, or one that gave no object; detail: what the factory threw, else empty.
    virtual void noFactory(const std::string& library, const std::string& detail) const = 0;
    // init returned false (detail empty), or init or the module's set-up threw (detail: the text).
    virtual void initFailed(const std::string& library, const std::string& detail) const = 0;
    virtual void succeeded(const std::string& library) const = 0;
};

std::shared_ptr<const ModuleLoadLog> gateLoadLog();

}  // namespace broker
