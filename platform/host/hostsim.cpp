// The host terminal stand-in: loads every deliverable library listed in "../config/deliverables.txt"
// (one file name a line, beside this program) by path and reports the outcome of each.
// Exit status 0 when every listed library loaded, 1 otherwise.
#include "utils/Log.h"

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string programFolder() {
    char path[4096] = {0};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("./hostsim");
    return exe.substr(0, exe.rfind('/'));
}

std::vector<std::string> deliverables(const std::string& listPath) {
    std::vector<std::string> names;
    std::ifstream in(listPath);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

}  // namespace

int main() {
    utils::initLogging("../config/log4cxx.properties");
    const std::string folder = programFolder();
    const auto names = deliverables(folder + "/../config/deliverables.txt");
    int failures = 0;
    for (const auto& name : names) {
        const std::string path = folder + "/" + name;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            std::cout << "loaded " << name << "\n";
        } else {
            std::cout << "failed " << name << ": " << dlerror() << "\n";
            ++failures;
        }
    }
    std::cout << "hostsim: " << names.size() - failures << " of " << names.size() << " libraries loaded\n";
    return failures == 0 ? 0 : 1;
}
