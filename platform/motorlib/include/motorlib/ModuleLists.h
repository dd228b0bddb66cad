#pragma once
// The host's lists of Python modules that strategies may or may not load, and the integrity check
// of a module's file against them. The lists are text files of the host's configuration,
// "../config/py_white_modules.txt" and "../config/py_black_modules.txt" from the working folder:
// one module a line, its full name and, after white space, the MD5 digest of its file in hex;
// '#' starts a comment line. No file, no list. The files are read at every call, so an edited
// list applies to the next check. Any thread.
#include <map>
#include <string>

namespace se {

// Module name to digest (empty when the line gives none); true when the list exists.
bool getPyWhiteModules(std::map<std::string, std::string>& modules);
bool getPyBlackModules(std::map<std::string, std::string>& modules);

// True when the module may load from its origin (the path of its file): with a white list, it
// must be on it and, when its line has a digest, its file must have that digest; with a black
// list, it must not be on it (a line with a digest refuses only a file of that digest). False with
// the reason in `error` otherwise.
bool checkModuleMD5(const std::string& name, const std::string& origin, std::string& error);

// The MD5 digest of the bytes, in lower-case hex.
std::string md5Hex(const std::string& bytes);

}  // namespace se
