// The files whose content the script wrote itself in this run, under "write only": a file its open
// for writing created, or one it renamed, replaced or linked from such a file. A module the script
// placed loads only from such a file, so that a file it may not read cannot become its code.
//
// The guard sees each operation before it happens, and an operation can fail. So nothing counts
// before it is seen done: a creation once the path holds a regular file that was not there before,
// a move or a link once the target is the very file (device and inode) the source was. And each
// look-up checks that the path still holds that file, so a file put there by any other means does
// not count.
#include "python/scriptguard_detail.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace pyguard {
namespace detail {
namespace {

// Enough for any script that writes what it means to; past it nothing more counts, so a module
// the script wrote beyond that does not load.
constexpr size_t kMostFiles = 1 << 16;

struct Pending {
    std::string path;
    bool creation = false;  // else a move or link, to be the file `from`
    FileIdentity from{};
};

std::unordered_map<std::string, FileIdentity> g_own;
std::vector<Pending> g_pending;

// The identity of the regular file at the path, following links.
bool regularFile(const std::string& path, FileIdentity& identity) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    identity = fileIdentity(status);
    return true;
}

void forget(const std::string& path) {
    g_own.erase(path);
    g_pending.erase(std::remove_if(g_pending.begin(), g_pending.end(),
                                   [&path](const Pending& pending) { return pending.path == path; }),
                    g_pending.end());
}

}  // namespace

void noteEffect(Effect effect, const CheckedPath& first, const CheckedPath& second) {
    settleEffects();
    switch (effect) {
        case Effect::None:
            return;
        case Effect::Open:
            // Writing into a file that exists changes nothing of what counts: the script's own file
            // stays its own, any other file stays another's.
            if (!first.exists) {
                forget(first.path);
                g_pending.push_back(Pending{first.path, true, {}});
            }
            return;
        case Effect::Move:
        case Effect::Link: {
            const bool own = ownContent(first.path);
            FileIdentity source;
            const bool file = own && regularFile(first.path, source);
            forget(second.path);
            if (effect == Effect::Move) forget(first.path);
            if (file) g_pending.push_back(Pending{second.path, false, source});
            return;
        }
        case Effect::Remove:
            forget(first.path);
            return;
    }
}

void settleEffects() {
    if (g_pending.empty()) return;
    for (const Pending& pending : g_pending) {
        FileIdentity now;
        if (!regularFile(pending.path, now) || (!pending.creation && !(now == pending.from))) continue;
        if (g_own.size() < kMostFiles || g_own.count(pending.path)) g_own[pending.path] = now;
    }
    g_pending.clear();
}

bool ownContent(const std::string& path) {
    settleEffects();
    const auto own = g_own.find(path);
    FileIdentity now;
    return own != g_own.end() && regularFile(path, now) && now == own->second;
}

void forgetOwnContent() {
    g_own.clear();
    g_pending.clear();
}

}  // namespace detail
}  // namespace pyguard
