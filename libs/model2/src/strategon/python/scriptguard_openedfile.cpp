// The descriptor an open returned, judged before the script can use it: the check saw a path, and
// the file the call reached must be the one it saw and one the rules let the script open.
#include "python/scriptguard_detail.h"

#include <sys/stat.h>

namespace pyguard {
namespace detail {

OpenCheck& pendingOpenCheck() {
    thread_local OpenCheck open;
    return open;
}

bool openedAsChecked(int descriptor, const OpenCheck& open, bool fileObject) {
    struct stat status {};
    const bool known = descriptor >= 0 && fstat(descriptor, &status) == 0;
    // Whatever else holds, what the script opened for writing is its writing, under this identity.
    if (known && writesFile(open.use)) notePlacedIdentity(status);
    const CheckedPath& checked = open.checked;
    const bool sameFile = known && (!checked.exists || (status.st_dev == checked.status.st_dev &&
                                                        status.st_ino == checked.status.st_ino));
    // An open of a folder with O_TMPFILE reaches a new file of no name there.
    const bool unnamedInFolder = known && checked.exists && S_ISDIR(checked.status.st_mode) &&
                                 S_ISREG(status.st_mode) && status.st_nlink == 0 &&
                                 status.st_dev == checked.status.st_dev;
    CheckedPath reached{checked.path, true, status};
    if ((sameFile || unnamedInFolder) && !systemFileRefused(reached, open.use, descriptor)) {
        if (fileObject) noteDescriptorHeldByObject(descriptor, status);
        else noteDescriptor(descriptor);
        return true;
    }
    refuseAsRead(checked.path);
    return false;
}

}  // namespace detail
}  // namespace pyguard
