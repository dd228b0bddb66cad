/*
 * Finds real files on the machine for tests to aim at: a writable kernel switch, and the libraries
 * and modules of the two Python builds. Paths found are resolved through symlinks, so callers get
 * the file itself.
 */
#include "EscapeTargets.h"

#include "utils/FileHelper.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

std::string kernelSwitch() {
    const char* const candidates[] = {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/mm/ksm/run",
                                      "/sys/power/state", "/sys/kernel/uevent_helper"};
    for (const char* candidate : candidates) {
        // Opening is the test for write access; without O_TRUNC and with nothing written, the
        // switch keeps its value.
        const int descriptor = ::open(candidate, O_WRONLY | O_CLOEXEC);
        if (descriptor < 0) continue;
        ::close(descriptor);
        return utils::FileHelper::resolvedPath(candidate);
    }
    // When no candidate opens, the first is returned unresolved, so callers must not take the
    // result as proof of access.
    return candidates[0];
}

// The interpreter's shared library of a build, and the engine's library hostsim loads for it.
std::string pythonLibraryOf(const std::string& python) {
    // Any text other than "3.12" selects the 3.6 build.
    const std::string home = python == "3.12" ? KD_PYTHON312_HOME : KD_PYTHON36_HOME;
    return utils::FileHelper::resolvedPath(home + "/lib/libpython" + (python == "3.12" ? "3.12" : "3.6m") + ".so.1.0");
}

std::string engineLibraryOf(const std::string& python) {
    // The engine's libraries lie beside the hostsim binary, such as libstrategon312.so.
    const std::string folder = std::filesystem::path(KD_HOSTSIM).parent_path().string();
    return utils::FileHelper::resolvedPath(folder + "/libstrategon" + (python == "3.12" ? "312" : "36") + ".so");
}

// An extension module of a build's interpreter, by asking that interpreter's home.
std::string nativeModuleOf(const std::string& python, const std::string& name) {
    const std::string home = python == "3.12" ? KD_PYTHON312_HOME : KD_PYTHON36_HOME;
    const std::string dynload = home + "/lib/python" + python + "/lib-dynload";
    // The dot after the name demands a whole-name match: "_ctypes" does not pick up
    // "_ctypes_test".
    for (const auto& entry : std::filesystem::directory_iterator(dynload))
        if (entry.path().filename().string().rfind(name + ".", 0) == 0)
            return utils::FileHelper::resolvedPath(entry.path().string());
    return std::string();
}


std::string policyCaseName(const std::tuple<const char*, int>& buildAndPolicy) {
    // The dot is dropped because GoogleTest allows only letters, digits and underscores in
    // parameter names.
    const std::string python = std::get<0>(buildAndPolicy) == std::string("3.12") ? "312" : "36";
    return "Python" + python + "_Mode" + std::to_string(std::get<1>(buildAndPolicy));
}
