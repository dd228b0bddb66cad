/*
 * Decides whether a Python module may be loaded, by a white list and then a black list read from
 * text files. A line holds a module name and, optionally, the MD5 digest of its file. The lists
 * are read anew on each check, so edits take effect without a restart.
 */
#include "motorlib/ModuleLists.h"

#include "utils/FileHelper.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace se {
namespace {

// Relative to the working directory of the process, not to the program file.
const char* const kWhiteListFile = "../config/py_white_modules.txt";
const char* const kBlackListFile = "../config/py_black_modules.txt";

bool readList(const char* file, std::map<std::string, std::string>& modules) {
    std::string text;
    // False tells the caller that there is no list, which differs from an empty one: an empty
    // white list refuses every module, a missing one is skipped.
    if (!utils::FileHelper::open(file, text)) return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, digest;
        if (!(words >> name) || name[0] == '#') continue;
        // Leaves digest empty if the line holds only a name. A later line for the same name
        // replaces the earlier one.
        words >> digest;
        // Lower case to match the output of md5Hex, since digests are compared as text. The lambda
        // takes unsigned char because std::tolower is undefined for negative values.
        std::transform(digest.begin(), digest.end(), digest.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        modules[name] = digest;
    }
    return true;
}

// The digest of the module's file; false, with the reason, when the file cannot be read.
bool fileDigest(const std::string& name, const std::string& origin, std::string& digest, std::string& error) {
    std::string bytes;
    if (!utils::FileHelper::open(origin, bytes)) {
        error = "module " + name + ": cannot read " + origin;
        return false;
    }
    digest = md5Hex(bytes);
    return true;
}

}  // namespace

bool getPyWhiteModules(std::map<std::string, std::string>& modules) { return readList(kWhiteListFile, modules); }

bool getPyBlackModules(std::map<std::string, std::string>& modules) { return readList(kBlackListFile, modules); }

// Returns true if the module may load, else false with the reason in error. A white list entry
// does not spare a module the black list check.
bool checkModuleMD5(const std::string& name, const std::string& origin, std::string& error) {
    std::map<std::string, std::string> white, black;
    std::string digest;
    if (getPyWhiteModules(white)) {
        const auto entry = white.find(name);
        if (entry == white.end()) {
            error = "module " + name + " is not on the white list";
            return false;
        }
        // An entry without a digest admits the name whatever the file contains, and the file is
        // not read.
        if (!entry->second.empty()) {
            if (!fileDigest(name, origin, digest, error)) return false;
            if (digest != entry->second) {
                error = "module " + name + " (" + origin + ") does not match its digest on the white list";
                return false;
            }
        }
    }
    if (getPyBlackModules(black)) {
        const auto entry = black.find(name);
        if (entry != black.end()) {
            if (!entry->second.empty()) {
                if (!fileDigest(name, origin, digest, error)) return false;
                // A black list entry with a digest bars only that content; another file under the
                // same name passes.
                if (digest != entry->second) return true;
            }
            error = "module " + name + " is on the black list";
            return false;
        }
    }
    return true;
}

std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // An empty text means that OpenSSL could not compute the digest.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1) return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        // Two digits a byte, high half first: 0x4f gives '4' and then 'f'. The 16 bytes of an MD5
        // make 32 characters.
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0f];
    }
    return text;
}

}  // namespace se
