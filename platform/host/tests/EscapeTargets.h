#pragma once
// For the script guard's escape tests: the files of this machine and of a build's interpreter that
// an attempt aims at. Each is only ever opened and closed by a test, never written.
#include <string>
#include <tuple>

// A kernel switch below /sys that this machine has and lets the test's user open for writing.
std::string kernelSwitch();

// The interpreter's shared library of a build ("3.12" or "3.6"), and the engine's library hostsim
// loads for it.
std::string pythonLibraryOf(const std::string& python);
std::string engineLibraryOf(const std::string& python);

// An extension module of a build's interpreter, by its name; empty when the home has none.
std::string nativeModuleOf(const std::string& python, const std::string& name);

// The name of a case of the suites run per build and policy, such as "Python312_Mode1".
std::string policyCaseName(const std::tuple<const char*, int>& buildAndPolicy);
