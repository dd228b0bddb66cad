// The descriptors a script owns under the restrictive modes. A script uses only the descriptors it
// made itself (opened a file through the guard, made a pipe, a socket, an event or epoll handle, or
// duplicated one of its own), and the standard ones (0, 1, 2) for reading, writing and their
// status. So the host's open files (its key store, its logs) cannot be read, written, locked,
// replaced or closed by number.
//
// A number that only the watched calls close (os.close, closerange, dup2 onto it) is the script's
// for as long as the record has it, and is asked of the record alone. A number that one of the
// script's objects holds (a file object, a socket, an epoll object) is closed by that object, in
// C, out of the record's sight: it is the script's only while it names the file it named when the
// object took it (device and inode), so a number the host reuses after that is not. The script
// cannot close such a number under its object either, which would leave the object writing to
// whatever the number names next.
//
// The functions that take a descriptor are listed here by what they do with it; the C-entry
// stand-ins (scriptguard_native.cpp) ask the record before each call and note what it made after.
#include "python/scriptguard_detail.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace pyguard {
namespace detail {
namespace {

struct OwnedDescriptor {
    bool owned = false;
    bool heldByObject = false;
    FileIdentity identity;  // the file it named when an object took it
};

// The record, by number: descriptor numbers are small and dense, and the common call asks it
// once. Written under the interpreter lock only.
class DescriptorRecord {
public:
    // The script's entry of the number, or null.
    OwnedDescriptor* find(int descriptor) {
        const auto at = static_cast<size_t>(descriptor);
        return descriptor >= 0 && at < m_entries.size() && m_entries[at].owned ? &m_entries[at] : nullptr;
    }
    void note(int descriptor, bool heldByObject, const FileIdentity& identity = {}) {
        const auto at = static_cast<size_t>(descriptor);
        if (at >= m_entries.size()) m_entries.resize(at + 1);
        m_entries[at] = {true, heldByObject, identity};
    }
    void erase(int descriptor) {
        if (OwnedDescriptor* entry = find(descriptor)) *entry = OwnedDescriptor{};
    }
    // The numbers in [low, high).
    void eraseRange(long low, long high) {
        for (long at = std::max(low, 0L); at < high && static_cast<size_t>(at) < m_entries.size(); ++at)
            m_entries[static_cast<size_t>(at)] = OwnedDescriptor{};
    }
    void clear() { m_entries.clear(); }

private:
    std::vector<OwnedDescriptor> m_entries;
};
DescriptorRecord g_owned;

bool identityOf(int descriptor, FileIdentity& identity) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return false;
    identity = fileIdentity(status);
    return true;
}

bool standard(int descriptor) { return descriptor >= 0 && descriptor <= 2; }

bool owned(int descriptor) {
    const OwnedDescriptor* found = g_owned.find(descriptor);
    if (!found) return false;
    if (!found->heldByObject) return true;
    FileIdentity now;
    return identityOf(descriptor, now) && now == found->identity;
}

// The script's number that one of its objects may still hold, and close.
bool heldByObject(int descriptor) {
    const OwnedDescriptor* found = g_owned.find(descriptor);
    return found && found->heldByObject && owned(descriptor);
}

void noteHeldByObject(int descriptor, const FileIdentity& identity) { g_owned.note(descriptor, true, identity); }

constexpr DescriptorParameter kNone{-1, nullptr, DescriptorUse::Change};
constexpr DescriptorParameter first(DescriptorUse use, const char* keyword = nullptr) { return {0, keyword, use}; }

using U = DescriptorUse;
using M = Made;

// posix is os: its functions keep their C names. A name this interpreter lacks is skipped. A path
// function that takes a descriptor in its path's place is asked only when it gets a number.
const DescriptorFunction kFunctions[] = {
    {"posix", "read", {first(U::Read), kNone}, M::Nothing},
    {"posix", "pread", {first(U::Read), kNone}, M::Nothing},
    {"posix", "readv", {first(U::Read), kNone}, M::Nothing},
    {"posix", "preadv", {first(U::Read), kNone}, M::Nothing},
    {"posix", "write", {first(U::Write), kNone}, M::Nothing},
    {"posix", "pwrite", {first(U::Write), kNone}, M::Nothing},
    {"posix", "writev", {first(U::Write), kNone}, M::Nothing},
    {"posix", "pwritev", {first(U::Write), kNone}, M::Nothing},
    {"posix", "fsync", {first(U::Write, "fd"), kNone}, M::Nothing},
    {"posix", "fdatasync", {first(U::Write, "fd"), kNone}, M::Nothing},
    {"posix", "sendfile", {{0, "out_fd", U::Write}, {1, "in_fd", U::Read}}, M::Nothing},
    {"posix", "copy_file_range", {{0, "src", U::Read}, {1, "dst", U::Write}}, M::Nothing},
    {"posix", "splice", {{0, "src", U::Read}, {1, "dst", U::Write}}, M::Nothing},
    {"posix", "fstat", {first(U::Status, "fd"), kNone}, M::Nothing},
    {"posix", "fstatvfs", {first(U::Status), kNone}, M::Nothing},
    {"posix", "isatty", {first(U::Status), kNone}, M::Nothing},
    {"posix", "ttyname", {first(U::Status), kNone}, M::Nothing},
    {"posix", "device_encoding", {first(U::Status, "fd"), kNone}, M::Nothing},
    {"posix", "get_terminal_size", {first(U::Status), kNone}, M::Nothing},
    {"posix", "get_blocking", {first(U::Status), kNone}, M::Nothing},
    {"posix", "get_inheritable", {first(U::Status), kNone}, M::Nothing},
    {"posix", "fpathconf", {first(U::Status), kNone}, M::Nothing},
    {"posix", "tcgetpgrp", {first(U::Status), kNone}, M::Nothing},
    {"posix", "stat", {first(U::Status, "path"), kNone}, M::Nothing, true},
    {"posix", "statvfs", {first(U::Status, "path"), kNone}, M::Nothing, true},
    {"posix", "pathconf", {first(U::Status, "path"), kNone}, M::Nothing, true},
    {"posix", "chdir", {first(U::Change, "path"), kNone}, M::Nothing, true},
    {"posix", "lseek", {first(U::Change), kNone}, M::Nothing},
    {"posix", "ftruncate", {first(U::Change), kNone}, M::Nothing},
    {"posix", "posix_fallocate", {first(U::Change), kNone}, M::Nothing},
    {"posix", "posix_fadvise", {first(U::Change), kNone}, M::Nothing},
    {"posix", "fchmod", {first(U::Change, "fd"), kNone}, M::Nothing},
    {"posix", "fchown", {first(U::Change, "fd"), kNone}, M::Nothing},
    {"posix", "lockf", {first(U::Change), kNone}, M::Nothing},
    {"posix", "set_blocking", {first(U::Change), kNone}, M::Nothing},
    {"posix", "set_inheritable", {first(U::Change), kNone}, M::Nothing},
    {"posix", "fchdir", {first(U::Change, "fd"), kNone}, M::Nothing},
    {"posix", "tcsetpgrp", {first(U::Change), kNone}, M::Nothing},
    {"posix", "login_tty", {first(U::Change), kNone}, M::Standard},
    {"posix", "eventfd_read", {first(U::Change, "fd"), kNone}, M::Nothing},
    {"posix", "eventfd_write", {first(U::Change, "fd"), kNone}, M::Nothing},
    {"posix", "setns", {first(U::Change, "fd"), kNone}, M::Nothing},
    {"posix", "close", {first(U::Change, "fd"), kNone}, M::Closed},
    {"posix", "closerange", {first(U::Change), {1, nullptr, U::Change}}, M::ClosedRange},
    {"posix", "dup", {first(U::Change), kNone}, M::Number},
    {"posix", "dup2", {first(U::Change, "fd"), {1, "fd2", U::Change}}, M::Replaced},
    {"posix", "pipe", {kNone, kNone}, M::Numbers},
    {"posix", "pipe2", {kNone, kNone}, M::Numbers},
    {"posix", "openpty", {kNone, kNone}, M::Numbers},
    {"posix", "eventfd", {kNone, kNone}, M::Number},
    {"posix", "memfd_create", {kNone, kNone}, M::Number},
    {"posix", "pidfd_open", {kNone, kNone}, M::Number},
    // An object with fileno() is taken as its number, as these functions take it.
    {"fcntl", "fcntl", {first(U::Change), {1, nullptr, U::Value}}, M::Duplicate},
    {"fcntl", "ioctl", {first(U::Change), kNone}, M::Nothing},
    {"fcntl", "flock", {first(U::Change), kNone}, M::Nothing},
    {"fcntl", "lockf", {first(U::Change), kNone}, M::Nothing},
    {"signal", "set_wakeup_fd", {first(U::Change, "fd"), kNone}, M::Nothing},
    {"_socket", "dup", {first(U::Change), kNone}, M::Number},
    {"_socket", "close", {first(U::Change), kNone}, M::Closed},
    {"_socket", "socketpair", {kNone, kNone}, M::Objects},
    // A message passes only the script's own descriptors (SCM_RIGHTS in its ancillary data).
    {"_socket", "socket.sendmsg", {kNone, {1, nullptr, U::Value}}, M::Rights},
    {"_socket", "socket._accept", {kNone, kNone}, M::FirstItem},
    // A socket made over a given number (fileno=) takes it for its own: closing it closes that.
    {"_socket", "socket.__init__", {{3, "fileno", U::Change}, kNone}, M::Self},
    // A socket that lets its number go leaves it to the script's calls; one that closes it, closes it.
    {"_socket", "socket.detach", {kNone, kNone}, M::Released},
    {"_socket", "socket.close", {kNone, kNone}, M::LetGo},
    {"select", "epoll.__new__", {kNone, kNone}, M::Object},
    {"select", "epoll.fromfd", {first(U::Change), kNone}, M::Object},
    {"select", "epoll.close", {kNone, kNone}, M::LetGo},
    {"mmap", "mmap.__new__", {{0, "fileno", U::Change}, kNone}, M::Nothing},
    // A file object holds the number it was made over, or the one its opener= gave it, until it is
    // closed; one made with closefd false leaves the number open then. (The 3.12 build watches
    // this initialiser for its opens already, and takes the number there the same way.)
    {"_io", "FileIO.__init__", {{0, "file", U::Change}, {3, "opener", U::Value}}, M::FileObject, true},
    {"_io", "FileIO.close", {kNone, kNone}, M::LetGo},
    {"termios", "tcgetattr", {first(U::Status), kNone}, M::Nothing},
    {"termios", "tcgetwinsize", {first(U::Status), kNone}, M::Nothing},
    {"termios", "tcsetattr", {first(U::Change), kNone}, M::Nothing},
    {"termios", "tcsetwinsize", {first(U::Change), kNone}, M::Nothing},
    {"termios", "tcsendbreak", {first(U::Change), kNone}, M::Nothing},
    {"termios", "tcdrain", {first(U::Change), kNone}, M::Nothing},
    {"termios", "tcflush", {first(U::Change), kNone}, M::Nothing},
    {"termios", "tcflow", {first(U::Change), kNone}, M::Nothing},
};

// The number of a descriptor object: an int or what __index__ or fileno() gives; -1 with the
// Python error set when it has none.
int numberOf(PyObject* value) {
    if (PyLong_Check(value) || !PyIndex_Check(value)) return PyObject_AsFileDescriptor(value);
    PyObject* index = PyNumber_Index(value);
    const int number = index ? PyObject_AsFileDescriptor(index) : -1;
    Py_XDECREF(index);
    return number;
}

void noteNumberOf(PyObject* value) {
    const long number = value && PyLong_Check(value) ? PyLong_AsLong(value) : -1;
    if (number >= 0) noteDescriptor(static_cast<int>(number));
    PyErr_Clear();
}

// The descriptor a file object, a socket or an epoll object holds. It is read from the object
// itself, the field that follows the object's head in all three types, and not asked of a fileno()
// that a subclass may answer with any number.
int* heldField(PyObject* object) { return reinterpret_cast<int*>(reinterpret_cast<char*>(object) + sizeof(PyObject)); }

int heldNumber(PyObject* object) { return object ? *heldField(object) : -1; }

void noteHeldBy(PyObject* object) {
    FileIdentity identity;
    const int descriptor = heldNumber(object);
    if (descriptor >= 0 && identityOf(descriptor, identity)) noteHeldByObject(descriptor, identity);
}

// An object let its number go: closed with it, or left open to the script's calls.
void letGo(int descriptor, bool closed) {
    OwnedDescriptor* found = g_owned.find(descriptor);
    if (!found || !found->heldByObject) return;
    if (closed) *found = OwnedDescriptor{};
    else found->heldByObject = false;
}

// _io.FileIO's own closefd, kept when the guard is put in place: a subclass may answer otherwise,
// and a script may change what the modules hold later.
PyObject* g_fileClosesDescriptor = nullptr;

// Whether the file object closes its descriptor when it is closed; unknown is taken as yes.
bool closesItsDescriptor(PyObject* file) {
    descrgetfunc get = g_fileClosesDescriptor ? Py_TYPE(g_fileClosesDescriptor)->tp_descr_get : nullptr;
    PyObject* answer = get ? get(g_fileClosesDescriptor, file, reinterpret_cast<PyObject*>(Py_TYPE(file))) : nullptr;
    const int closes = answer ? PyObject_IsTrue(answer) : 1;
    Py_XDECREF(answer);
    PyErr_Clear();
    return closes != 0;
}

// A message's ancillary data as a tuple of (level, type, bytes) made here, which the real function
// gets: the descriptors it passes (SCM_RIGHTS) are checked as the script's own. An item that is no
// such triple is handed on as it is, for the real function to report. Null with the error set.
PyObject* checkedAncillary(PyObject* given) {
    PyObject* items = PySequence_List(given);  // a list of its own, whatever the data was
    if (!items) return nullptr;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items); ++i) {
        PyObject* item = PyList_GET_ITEM(items, i);
        PyObject* parts = PySequence_Check(item) ? PySequence_Tuple(item) : nullptr;
        PyObject* level = parts && PyTuple_GET_SIZE(parts) == 3 ? PyNumber_Index(PyTuple_GET_ITEM(parts, 0)) : nullptr;
        PyObject* type = level ? PyNumber_Index(PyTuple_GET_ITEM(parts, 1)) : nullptr;
        PyObject* data = type ? PyBytes_FromObject(PyTuple_GET_ITEM(parts, 2)) : nullptr;
        PyErr_Clear();
        PyObject* copy = data ? PyTuple_Pack(3, level, type, data) : nullptr;
        bool allowed = true;
        if (copy && PyLong_AsLong(level) == SOL_SOCKET && PyLong_AsLong(type) == SCM_RIGHTS) {
            const char* bytes = PyBytes_AS_STRING(data);
            for (Py_ssize_t at = 0; allowed && at + static_cast<Py_ssize_t>(sizeof(int)) <= PyBytes_GET_SIZE(data);
                 at += sizeof(int)) {
                int descriptor = -1;
                std::memcpy(&descriptor, bytes + at, sizeof descriptor);
                allowed = descriptorAllowed(descriptor, DescriptorUse::Change);
            }
        }
        if (allowed) PyErr_Clear();
        Py_XDECREF(parts);
        Py_XDECREF(level);
        Py_XDECREF(type);
        Py_XDECREF(data);
        if (!allowed) {
            Py_XDECREF(copy);
            Py_DECREF(items);
            return nullptr;
        }
        // The numbers and bytes that were checked, not objects that may answer otherwise when the
        // call reads them; an item that is no such triple is handed on for the call to report.
        if (copy) PyList_SetItem(items, i, copy);  // takes the reference
    }
    PyObject* checked = PyList_AsTuple(items);
    Py_DECREF(items);
    return checked;
}

// Every open descriptor in [low, high) is the script's, and none is held by one of its objects;
// false with the refusal set for the first that is not.
bool rangeOwned(int low, int high) {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) {
        refuseDescriptor(low);
        return false;
    }
    const int listing = dirfd(folder);
    int refused = -1;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const int number = std::atoi(entry->d_name);
        if (number == listing || number < low || number >= high || (owned(number) && !heldByObject(number)))
            continue;
        if (refused < 0 || number < refused) refused = number;
    }
    closedir(folder);
    if (refused < 0) return true;
    refuseDescriptor(refused);
    return false;
}

}  // namespace

void noteDescriptor(int descriptor) { g_owned.note(descriptor, false); }

void noteDescriptorHeldByObject(int descriptor, const struct stat& status) {
    noteHeldByObject(descriptor, fileIdentity(status));
}

bool takeFileObjectNumber(PyObject* file, bool fromOpener) {
    const int descriptor = heldNumber(file);
    if (descriptor < 0) return true;
    if (fromOpener && !madeByCalls(descriptor)) {
        // Not a number the opener made: the object lets it go, closing nothing.
        *heldField(file) = -1;
        refuseDescriptor(descriptor);
        return false;
    }
    noteHeldBy(file);
    return true;
}

bool descriptorMayBeTakenOver(int descriptor) {
    if (!descriptorAllowed(descriptor, DescriptorUse::Change)) return false;
    if (!heldByObject(descriptor)) return true;
    refuseDescriptor(descriptor);
    return false;
}

bool madeByCalls(int descriptor) {
    const OwnedDescriptor* found = g_owned.find(descriptor);
    return found && !found->heldByObject;
}

bool keepFileObjectFlags(std::string& failure) {
    if (g_fileClosesDescriptor) return true;
    PyObject* io = PyImport_ImportModule("_io");
    PyObject* found = io ? PyObject_GetAttrString(io, "FileIO") : nullptr;
    PyObject* type = unforwarded(found);
    PyObject* closefd = type && PyType_Check(type)
                            ? PyDict_GetItemString(reinterpret_cast<PyTypeObject*>(type)->tp_dict, "closefd")
                            : nullptr;
    Py_XINCREF(closefd);
    Py_XDECREF(found);
    Py_XDECREF(io);
    g_fileClosesDescriptor = closefd;
    if (closefd) return true;
    failure = "_io.FileIO's closefd cannot be found: " + takePythonError();
    return false;
}

void forgetDescriptors() { g_owned.clear(); }

void refuseDescriptor(long descriptor) {
    threadState().refusal = "Forbidden fileIO: descriptor " + std::to_string(descriptor);
    raiseRefusal();
}

bool descriptorAllowed(int descriptor, DescriptorUse use) {
    if (standard(descriptor) && use != DescriptorUse::Change) return true;
    if (owned(descriptor)) return true;
    refuseDescriptor(descriptor);
    return false;
}

const DescriptorFunction* descriptorFunctions(size_t& count) {
    count = sizeof kFunctions / sizeof kFunctions[0];
    return kFunctions;
}

namespace {

// Checks the value a descriptor parameter got; a value that stands for a number (an object with
// __index__ or fileno()) is replaced by the number that was checked, a new reference, so that the
// real function cannot get another answer from it. False with the Python error set.
bool takeDescriptor(const DescriptorFunction& function, const DescriptorParameter& parameter, PyObject*& value) {
    if (!value || value == Py_None) return true;  // absent: the function's default, no descriptor
    if (function.pathOrDescriptor && !PyIndex_Check(value)) return true;  // a path, checked as one
    // A value that is no descriptor, and the ends of a range, which is checked once both are known.
    if (parameter.use == DescriptorUse::Value || function.made == Made::ClosedRange) return true;
    const int number = numberOf(value);
    if (number < 0) {
        // A negative number names no descriptor (an anonymous map, no wake-up descriptor); what
        // gives no number at all is the real function's to report.
        PyErr_Clear();
        return true;
    }
    if (!descriptorAllowed(number, parameter.use)) return false;
    if (PyLong_CheckExact(value)) return true;
    value = PyLong_FromLong(number);
    return value != nullptr;
}

// The values of one call's descriptor parameters, checked; the numbers put in place of objects are
// held here.
struct CheckedValues {
    PyObject* values[2] = {nullptr, nullptr};
    bool replaced[2] = {false, false};
    // For an object that lets its number go: the number it held before the call, and whether it
    // closes it then.
    int heldBefore = -1;
    bool closesHeld = true;

    CheckedValues() = default;
    CheckedValues(const CheckedValues&) = delete;
    CheckedValues& operator=(const CheckedValues&) = delete;
    ~CheckedValues() {
        for (int i = 0; i < 2; ++i)
            if (replaced[i]) Py_DECREF(values[i]);
    }
    bool check(const DescriptorFunction& function, PyObject* self) {
        if (function.made == Made::LetGo) {
            heldBefore = heldNumber(self);
            closesHeld = closesItsDescriptor(self);
        }
        if (function.made == Made::Standard) {
            refuseDescriptor(0);
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            PyObject* given = values[i];
            if (!takeDescriptor(function, function.parameters[i], values[i])) return false;
            replaced[i] = values[i] != given;
        }
        if (function.made == Made::Closed && !closeAllowed()) return false;
        if (takesNumberOver(function) && !takeOverAllowed()) return false;
        if (function.made == Made::Rights && values[1]) {
            PyObject* ancillary = checkedAncillary(values[1]);
            if (!ancillary) return false;
            values[1] = ancillary;
            replaced[1] = true;
        }
        return rangeAllowed(function);
    }
    bool anyReplaced() const { return replaced[0] || replaced[1]; }

private:
    // An object made over a number: a socket (fileno=), an epoll object (fromfd), a file object.
    static bool takesNumberOver(const DescriptorFunction& function) {
        return function.made == Made::Self || function.made == Made::Object || function.made == Made::FileObject;
    }
    // A number one of the script's objects holds is that object's alone.
    bool takeOverAllowed() const {
        const long number = values[0] && PyLong_Check(values[0]) ? PyLong_AsLong(values[0]) : -1;
        PyErr_Clear();
        return number < 0 || number > INT_MAX || descriptorMayBeTakenOver(static_cast<int>(number));
    }
    // A number one of the script's objects holds is closed by that object.
    bool closeAllowed() const {
        const long number = values[0] && PyLong_Check(values[0]) ? PyLong_AsLong(values[0]) : -1;
        PyErr_Clear();
        if (number < 0 || number > INT_MAX || !heldByObject(static_cast<int>(number))) return true;
        refuseDescriptor(number);
        return false;
    }
    bool rangeAllowed(const DescriptorFunction& function) const {
        if (function.made != Made::ClosedRange) return true;
        const long low = values[0] && PyLong_Check(values[0]) ? PyLong_AsLong(values[0]) : 0;
        const long high = values[1] && PyLong_Check(values[1]) ? PyLong_AsLong(values[1]) : 0;
        PyErr_Clear();  // what is no number the real function reports
        if (low >= high) return true;
        return rangeOwned(static_cast<int>(std::max(low, 0L)), static_cast<int>(std::min(high, 0x7fffffffL)));
    }
};

// Notes what the call made (or forgets what it closed); false with the Python error set when the
// object made may not keep the number it got.
bool noteMade(const DescriptorFunction& function, PyObject* self, const CheckedValues& checked, PyObject* result) {
    PyObject* const* values = checked.values;
    switch (function.made) {
        case Made::Nothing:
        case Made::Standard:
        case Made::Rights:
            return true;
        case Made::Number:
            noteNumberOf(result);
            return true;
        case Made::Numbers:
        case Made::Objects:
        case Made::FirstItem:
            for (Py_ssize_t i = 0; result && PyTuple_Check(result) && i < PyTuple_GET_SIZE(result); ++i) {
                if (function.made == Made::Objects) noteHeldBy(PyTuple_GET_ITEM(result, i));
                else noteNumberOf(PyTuple_GET_ITEM(result, i));
                if (function.made == Made::FirstItem) break;
            }
            return true;
        case Made::Object:
            noteHeldBy(result);
            return true;
        case Made::Self:
            noteHeldBy(self);
            return true;
        case Made::FileObject:
            // An opener= gives the number only when the object is not made over one.
            return takeFileObjectNumber(self, values[1] && values[1] != Py_None && !(values[0] && PyIndex_Check(values[0])));
        case Made::LetGo:
            if (checked.heldBefore >= 0 && heldNumber(self) < 0) letGo(checked.heldBefore, checked.closesHeld);
            return true;
        case Made::Released:
            noteNumberOf(result);
            return true;
        case Made::Duplicate: {
            // fcntl's F_DUPFD and F_DUPFD_CLOEXEC give a new descriptor; its other commands give
            // values that are none.
            const long command = values[1] && PyLong_Check(values[1]) ? PyLong_AsLong(values[1]) : -1;
            PyErr_Clear();
            if (command == F_DUPFD || command == F_DUPFD_CLOEXEC) noteNumberOf(result);
            return true;
        }
        case Made::Closed:
            if (values[0] && PyLong_Check(values[0])) g_owned.erase(static_cast<int>(PyLong_AsLong(values[0])));
            PyErr_Clear();
            return true;
        case Made::ClosedRange: {
            const long low = PyLong_AsLong(values[0]), high = PyLong_AsLong(values[1]);
            PyErr_Clear();
            g_owned.eraseRange(low, high);
            return true;
        }
        case Made::Replaced: {
            // The number names another file now; an object that held it holds it still.
            const long number = values[1] && PyLong_Check(values[1]) ? PyLong_AsLong(values[1]) : -1;
            PyErr_Clear();
            if (number < 0 || number > INT_MAX) return true;
            OwnedDescriptor* found = g_owned.find(static_cast<int>(number));
            if (!found || !found->heldByObject) noteDescriptor(static_cast<int>(number));
            else if (!identityOf(static_cast<int>(number), found->identity)) *found = OwnedDescriptor{};
            return true;
        }
    }
    return true;
}

// The common call, asked first and alone: a read, write or status of one descriptor given first as
// an int that the script's calls made (or a standard one), by a function that makes nothing. Any
// other call takes the whole check.
bool plainUseAllowed(const DescriptorFunction& function, PyObject* first) {
    const DescriptorParameter& parameter = function.parameters[0];
    if (function.made != Made::Nothing || parameter.position != 0 || parameter.use == DescriptorUse::Change ||
        function.parameters[1].position >= 0 || !first || !PyLong_CheckExact(first))
        return false;
    int overflow = 0;
    const long number = PyLong_AsLongAndOverflow(first, &overflow);
    if (overflow != 0 || number < 0 || number > INT_MAX) {
        PyErr_Clear();
        return false;
    }
    return standard(static_cast<int>(number)) || madeByCalls(static_cast<int>(number));
}

// Whether the call is the script's: while the guard is off, or the guard does its own work, the
// real function is called as it is.
bool guarded() { return fileGuardOn() && threadState().hookDepth == 0; }

}  // namespace

PyObject* callVectorWithDescriptors(const DescriptorFunction& function, const VectorCall& real, PyObject* self,
                                    PyObject* const* args, Py_ssize_t count, PyObject* names) {
    if (!fileGuardOn()) return real(self, args, count, names);
#if PY_VERSION_HEX >= 0x03080000
    const Py_ssize_t positional = PyVectorcall_NARGS(count);
#else
    const Py_ssize_t positional = count;
#endif
    if (plainUseAllowed(function, positional > 0 ? args[0] : nullptr)) return real(self, args, count, names);
    if (threadState().hookDepth != 0) return real(self, args, count, names);
    const Py_ssize_t keywords = names && PyTuple_Check(names) ? PyTuple_GET_SIZE(names) : 0;
    CheckedValues checked;
    Py_ssize_t at[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        const DescriptorParameter& parameter = function.parameters[i];
        if (parameter.position < 0) continue;
        if (parameter.position < positional) at[i] = parameter.position;
        for (Py_ssize_t k = 0; at[i] < 0 && parameter.keyword && k < keywords; ++k)
            if (PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(names, k), parameter.keyword) == 0)
                at[i] = positional + k;
        checked.values[i] = at[i] >= 0 ? args[at[i]] : nullptr;
    }
    if (!checked.check(function, self)) return nullptr;
    PyObject* result = nullptr;
    if (!checked.anyReplaced()) {
        result = real(self, args, count, names);
    } else {
        // A copy without the room in front that PY_VECTORCALL_ARGUMENTS_OFFSET would lend the callee.
        std::vector<PyObject*> items(args, args + positional + keywords);
        for (int i = 0; i < 2; ++i)
            if (checked.replaced[i]) items[static_cast<size_t>(at[i])] = checked.values[i];
        result = real(self, items.data(), positional, names);
    }
    if (result && !noteMade(function, self, checked, result)) Py_CLEAR(result);
    return result;
}

PyObject* callTupleWithDescriptors(const DescriptorFunction& function, const TupleCall& real, PyObject* self,
                                   PyObject* args, PyObject* kwargs) {
    if (!guarded()) return real(self, args, kwargs);
    const Py_ssize_t positional = args && PyTuple_Check(args) ? PyTuple_GET_SIZE(args) : 0;
    CheckedValues checked;
    for (int i = 0; i < 2; ++i) {
        const DescriptorParameter& parameter = function.parameters[i];
        if (parameter.position < 0) continue;
        if (parameter.position < positional) checked.values[i] = PyTuple_GET_ITEM(args, parameter.position);
        else if (parameter.keyword && kwargs && PyDict_Check(kwargs))
            checked.values[i] = PyDict_GetItemString(kwargs, parameter.keyword);
    }
    if (!checked.check(function, self)) return nullptr;
    PyObject* ownArgs = nullptr;
    PyObject* ownKwargs = nullptr;
    for (int i = 0; i < 2; ++i) {
        if (!checked.replaced[i]) continue;
        const DescriptorParameter& parameter = function.parameters[i];
        bool stored = false;
        if (parameter.position < positional) {
            if (!ownArgs && (ownArgs = PyTuple_New(positional))) {
                for (Py_ssize_t k = 0; k < positional; ++k) {
                    Py_INCREF(PyTuple_GET_ITEM(args, k));
                    PyTuple_SET_ITEM(ownArgs, k, PyTuple_GET_ITEM(args, k));
                }
            }
            if (ownArgs) {
                Py_INCREF(checked.values[i]);
                stored = PyTuple_SetItem(ownArgs, parameter.position, checked.values[i]) == 0;
            }
        } else {
            if (!ownKwargs) ownKwargs = PyDict_Copy(kwargs);
            stored = ownKwargs && PyDict_SetItemString(ownKwargs, parameter.keyword, checked.values[i]) == 0;
        }
        if (!stored) {
            Py_XDECREF(ownArgs);
            Py_XDECREF(ownKwargs);
            return nullptr;
        }
    }
    PyObject* result = real(self, ownArgs ? ownArgs : args, ownKwargs ? ownKwargs : kwargs);
    Py_XDECREF(ownArgs);
    Py_XDECREF(ownKwargs);
    if (result && !noteMade(function, self, checked, result)) Py_CLEAR(result);
    return result;
}

}  // namespace detail
}  // namespace pyguard
