// The script guard as the engine installs it: the module check against the host's module lists,
// and, under the host's restrictive file-I/O policies, the function blocks and the file-access
// guard.
#include "enginelog.h"
#include "interpretersetup.h"
#include "motorlib/FormulaManager.h"
#include "motorlib/ModuleLists.h"
#include "python/scriptguard.h"
#include "python/strategon.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace se {
namespace {

constexpr int kForbidAll = 1;
constexpr int kAllowWrite = 2;
constexpr int kAllowAll = 3;

// Set once the guard is in place; read and written on "python_work_thread" only.
bool g_hookDone = false;

int hostFileIOValue() { return utils::CSingletonT<FormulaManager>::instance()->isAllowPyFileIO(); }

// Only an explicit "allow all" opens the file system; a value the engine does not know is read
// as the strictest policy.
int fileIOMode(int value) {
    if (value == kAllowWrite || value == kAllowAll) return value;
    return kForbidAll;
}

// The folders the two exempt modules must come from to pass unchecked: the engine's Python folder
// for "_PyContextInfo", the standard library's for "encodings".
struct ExemptOrigins {
    std::string contextFolder;
    std::string encodingsFolder;
};

// The folder of the encodings package the interpreter started with (no script has run yet).
std::string startupEncodingsFolder() {
    PyObject* encodings = pyguard::lookupModule("encodings");
    PyObject* file = encodings ? PyObject_GetAttrString(encodings, "__file__") : nullptr;
    std::string path;
    if (file && PyUnicode_Check(file)) {
        const char* text = PyUnicode_AsUTF8(file);
        if (text) path = std::filesystem::path(utils::FileHelper::resolvedPath(text)).parent_path().string();
    }
    Py_XDECREF(file);
    PyErr_Clear();
    return path;
}

bool isDirectlyIn(const std::string& origin, const std::string& folder) {
    if (origin.empty() || folder.empty()) return false;
    return std::filesystem::path(utils::FileHelper::resolvedPath(origin)).parent_path() == folder;
}

bool checkModule(const ExemptOrigins& exempt, const std::string& name, const std::string& kind,
                 const std::string& origin) {
    KD_LOG_INFO(engineLogger(), "[strategon] kolmModuleCheck: {}, {}, {}", name, kind, origin);
    // A module built into the interpreter has no file and cannot be changed; frozen modules and
    // namespace packages, which have none either, are checked by name.
    if (origin == "built-in") return true;
    if ((name == "_PyContextInfo" && isDirectlyIn(origin, exempt.contextFolder)) ||
        (name == "encodings" && isDirectlyIn(origin, exempt.encodingsFolder)))
        return true;
    std::string error;
    if (checkModuleMD5(name, origin, error)) return true;
    KD_LOG_ERROR(engineLogger(), "kolm module check error: {}", error);
    pyguard::ThreadState& state = pyguard::threadState();
    state.refusal = error;
    state.refusedModule = name;
    return false;
}

bool allowAllModules(const std::string&, const std::string&, const std::string&) { return true; }

bool checkCall(const std::string& qualifiedName) {
    KD_LOG_INFO(engineLogger(), "[strategon] function call, {}", qualifiedName);
    // A name without a point is a module the policy refuses as a whole.
    const bool module = qualifiedName.find('.') == std::string::npos;
    pyguard::threadState().refusal = (module ? "importing " : "calling ") + qualifiedName + " not allowed";
    return false;
}

// What reaches past every file check: process creation under each name a script finds it by (os
// and posix share their functions; _posixsubprocess.fork_exec is the one the interpreter raises no
// audit event for), the native-code module, through which a script could call or change anything
// in the process, and the database's own opens. The blocks stand at the C entry points, so they
// hold in every copy of those modules.
pyguard::FunctionBlocks restrictiveBlocks() {
    return {{"pandas", {"read_csv"}},
            {"posix", {"system", "execv", "execve", "fork", "forkpty", "posix_spawn", "posix_spawnp"}},
            {"_posixsubprocess", {"fork_exec"}},
            {"_ctypes", {pyguard::kWholeModule}},
            {"_sqlite3", {"connect", "Connection"}}};
}

void logFileCheck(const std::string& path, bool write, const char* decision) {
    KD_LOG_INFO(engineLogger(), "[strategon] file I/O check, {}, bWrite:{}, {}", path, write ? "true" : "false",
                decision);
}

bool denyAllFileIO(const std::string& path, bool write) {
    logFileCheck(path, write, "deny all");
    pyguard::threadState().refusal = "Forbidden fileIO: " + path;
    return false;
}

bool denyReadFileIO(const std::string& path, bool write) {
    logFileCheck(path, write, "deny read");
    if (write) return true;
    pyguard::threadState().refusal = "Forbidden fileIO: " + path;
    return false;
}

bool installFailed(std::string& failure, const std::string& reason) {
    failure = reason;
    KD_LOG_ERROR(engineLogger(), "[strategon] module inject failed: {}", reason);
    return false;
}

}  // namespace

std::string Strategon::fileIOPolicyName() {
    switch (fileIOMode(hostFileIOValue())) {
        case kAllowWrite:
            return "kolm_allow_write";
        case kAllowAll:
            return "kolm_allow_all";
        default:
            return "kolm_forbid_all";
    }
}

bool Strategon::importHook(std::string& failure) {
    if (g_hookDone) return true;
    KD_LOG_INFO(engineLogger(), "[strategon] module inject");
    // The lists only decide whether modules are checked; the check reads them itself.
    std::map<std::string, std::string> white, black;
    const bool listed = getPyWhiteModules(white) || getPyBlackModules(black);
    pyguard::ModuleCheck check = allowAllModules;
    if (listed) {
        const ExemptOrigins exempt{enginePythonFolder(), startupEncodingsFolder()};
        check = [exempt](const std::string& name, const std::string& kind, const std::string& origin) {
            return checkModule(exempt, name, kind, origin);
        };
    }
    std::string reason;
    if (!pyguard::installImportGuard(std::move(check), reason)) return installFailed(failure, reason);

    const int value = hostFileIOValue();
    const int mode = fileIOMode(value);
    if (value != mode)
        KD_LOG_WARN(engineLogger(), "[strategon] unknown file I/O policy {}, file I/O is forbidden (mode {})", value,
                    mode);
    if (mode == kForbidAll || mode == kAllowWrite) {
        if (!pyguard::setFunctionBlocks(restrictiveBlocks(), checkCall, reason)) return installFailed(failure, reason);
    }
    KD_LOG_INFO(engineLogger(), "[strategon] file I/O hook, mode:{}", mode);
    if (mode == kForbidAll || mode == kAllowWrite) {
        const pyguard::FileCheck check = mode == kForbidAll ? denyAllFileIO : denyReadFileIO;
        if (!pyguard::installFileGuard(mode, {}, check, reason)) return installFailed(failure, reason);
    }
    g_hookDone = true;
    return true;
}

}  // namespace se
