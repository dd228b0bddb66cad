// The descriptors a script owns under the restrictive modes. A script uses only the descriptors it
// made itself (opened a file through the guard, made a pipe, a socket, an event or epoll handle, or
// duplicated one of its own), and the standard ones (0, 1, 2) for reading, writing and their
// status. A descriptor is known by its number and by the file it names (device and inode) as they
// were when the script made it: a number the host reuses after the script closed its own, in C or
// through a file object, names another file and is not the script's. So the host's open files (its
// key store, its logs) cannot be read, written, locked, replaced or closed by number.
//
// The functions that take a descriptor are listed here by what they do with it; the C-entry
// stand-ins (scriptguard_native.cpp) ask the record before each call and note what it made after.
#include "python/scriptguard_detail.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pyguard {
namespace detail {
namespace {

using Identity = std::pair<dev_t, ino_t>;

// Written under the interpreter lock only.
std::unordered_map<int, Identity> g_owned;

bool identityOf(int descriptor, Identity& identity) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return false;
    identity = {status.st_dev, status.st_ino};
    return true;
}

bool standard(int descriptor) { return descriptor >= 0 && descriptor <= 2; }

bool owned(int descriptor) {
    const auto found = g_owned.find(descriptor);
    Identity now;
    return found != g_owned.end() && identityOf(descriptor, now) && now == found->second;
}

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
    {"select", "epoll.__new__", {kNone, kNone}, M::Object},
    {"select", "epoll.fromfd", {first(U::Change), kNone}, M::Nothing},
    {"mmap", "mmap.__new__", {{0, "fileno", U::Change}, kNone}, M::Nothing},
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

// Notes the descriptor a socket or an epoll object holds. It is read from the object itself, the
// field that follows the object's head in both types, and not asked of a fileno() that a subclass
// may answer with any number.
void noteHeldBy(PyObject* object) {
    if (!object) return;
    const int descriptor = *reinterpret_cast<const int*>(reinterpret_cast<const char*>(object) + sizeof(PyObject));
    if (descriptor >= 0) noteDescriptor(descriptor);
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

// Every open descriptor in [low, high) is the script's; false with the refusal set for the first
// that is not.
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
        if (number == listing || number < low || number >= high || owned(number)) continue;
        if (refused < 0 || number < refused) refused = number;
    }
    closedir(folder);
    if (refused < 0) return true;
    refuseDescriptor(refused);
    return false;
}

}  // namespace

void noteDescriptor(int descriptor) {
    Identity identity;
    if (identityOf(descriptor, identity)) g_owned[descriptor] = identity;
}

void noteDescriptor(int descriptor, const struct stat& status) { g_owned[descriptor] = {status.st_dev, status.st_ino}; }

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

    CheckedValues() = default;
    CheckedValues(const CheckedValues&) = delete;
    CheckedValues& operator=(const CheckedValues&) = delete;
    ~CheckedValues() {
        for (int i = 0; i < 2; ++i)
            if (replaced[i]) Py_DECREF(values[i]);
    }
    bool check(const DescriptorFunction& function) {
        if (function.made == Made::Standard) {
            refuseDescriptor(0);
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            PyObject* given = values[i];
            if (!takeDescriptor(function, function.parameters[i], values[i])) return false;
            replaced[i] = values[i] != given;
        }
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
    bool rangeAllowed(const DescriptorFunction& function) const {
        if (function.made != Made::ClosedRange) return true;
        const long low = values[0] && PyLong_Check(values[0]) ? PyLong_AsLong(values[0]) : 0;
        const long high = values[1] && PyLong_Check(values[1]) ? PyLong_AsLong(values[1]) : 0;
        PyErr_Clear();  // what is no number the real function reports
        if (low >= high) return true;
        return rangeOwned(static_cast<int>(std::max(low, 0L)), static_cast<int>(std::min(high, 0x7fffffffL)));
    }
};

// Whether the call is the script's: while the guard is off, or the guard does its own work, the
// real function is called as it is.
bool guarded() { return fileGuardOn() && threadState().hookDepth == 0; }

}  // namespace

PyObject* callVectorWithDescriptors(const DescriptorFunction& function, const VectorCall& real, PyObject* self,
                                    PyObject* const* args, Py_ssize_t count, PyObject* names) {
    if (!guarded()) return real(self, args, count, names);
#if PY_VERSION_HEX >= 0x03080000
    const Py_ssize_t positional = PyVectorcall_NARGS(count);
#else
    const Py_ssize_t positional = count;
#endif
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
    if (!checked.check(function)) return nullptr;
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
    if (result) noteMade(function, self, checked.values, result);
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
    if (!checked.check(function)) return nullptr;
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
    if (result) noteMade(function, self, checked.values, result);
    return result;
}

void noteMade(const DescriptorFunction& function, PyObject* self, PyObject* const values[2], PyObject* result) {
    switch (function.made) {
        case Made::Nothing:
        case Made::Standard:
        case Made::Rights:
            return;
        case Made::Number:
            noteNumberOf(result);
            return;
        case Made::Numbers:
        case Made::Objects:
        case Made::FirstItem:
            for (Py_ssize_t i = 0; result && PyTuple_Check(result) && i < PyTuple_GET_SIZE(result); ++i) {
                if (function.made == Made::Objects) noteHeldBy(PyTuple_GET_ITEM(result, i));
                else noteNumberOf(PyTuple_GET_ITEM(result, i));
                if (function.made == Made::FirstItem) break;
            }
            return;
        case Made::Object:
            noteHeldBy(result);
            return;
        case Made::Self:
            noteHeldBy(self);
            return;
        case Made::Duplicate: {
            // fcntl's F_DUPFD and F_DUPFD_CLOEXEC give a new descriptor; its other commands give
            // values that are none.
            const long command = values[1] && PyLong_Check(values[1]) ? PyLong_AsLong(values[1]) : -1;
            PyErr_Clear();
            if (command == F_DUPFD || command == F_DUPFD_CLOEXEC) noteNumberOf(result);
            return;
        }
        case Made::Closed:
            if (values[0] && PyLong_Check(values[0])) g_owned.erase(static_cast<int>(PyLong_AsLong(values[0])));
            PyErr_Clear();
            return;
        case Made::ClosedRange: {
            const long low = PyLong_AsLong(values[0]), high = PyLong_AsLong(values[1]);
            PyErr_Clear();
            for (auto entry = g_owned.begin(); entry != g_owned.end();)
                entry = entry->first >= low && entry->first < high ? g_owned.erase(entry) : std::next(entry);
            return;
        }
        case Made::Replaced:
            noteNumberOf(values[1]);
            return;
    }
}

}  // namespace detail
}  // namespace pyguard
