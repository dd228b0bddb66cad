// The main of every test program: its cases run in the runtime tree's bin folder, as under CTest,
// whatever folder the program was started from, so that the fixtures' "../samples" and "../config"
// and the libraries' own relative paths name that tree's files. The tree is the one KD_RUNTIME_DIR
// names (CTest sets it), else the one beside the program's folder (build*/tests/../runtime).
// gtest keeps the starting folder for the paths of its own flags (--gtest_output) and for the
// children of death tests, which run this main again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace {

std::filesystem::path runtimeTree() {
    const char* named = std::getenv("KD_RUNTIME_DIR");
    if (named != nullptr && *named != '\0') return named;
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path().parent_path() / "runtime";
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const std::filesystem::path bin = runtimeTree() / "bin";
    if (chdir(bin.c_str()) != 0) {
        std::cerr << argv[0] << ": cannot enter the runtime tree's bin folder " << bin.string() << ": "
                  << std::strerror(errno) << " (KD_RUNTIME_DIR names the tree, build*/runtime)\n";
        return 1;
    }
    return RUN_ALL_TESTS();
}
