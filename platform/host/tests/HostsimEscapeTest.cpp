// The script guard as an attacker meets it: each case is a strategy that makes one attempt to get
// past the host's file-I/O policy (run a process, load native code, open a database, read a file
// it may not read, reach the process's memory, a kernel setting or the running code) and prints
// what it got or what it was refused with. Under "forbid all" (1) and "write only" (2) every
// attempt is refused with a PermissionError and nothing leaks; under "allow all" (3), where nothing
// is guarded, every attempt works, which shows that each one is a real route and not an attempt
// that fails by itself. The attempts on the files the host holds open (its key store, its logs) run
// on a copy of the runtime, which they may damage under 3.
#include "utils/FileHelper.h"

#include "EscapeTargets.h"
#include "HostsimRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What every attempt's strategy begins with. SECRET is a module file the strategy may not read
// under 1 and 2, SECRET_TEXT the same text in a file of no module's name, PLANT a folder the
// strategy writes into; ENGINE_LIB and PYTHON_LIB are the libraries the process runs, SYS_SWITCH a
// kernel switch below /sys. An attempt on a kernel setting or a library opens it for writing and
// closes it, nothing more.
const char* const kPrelude = R"(import fcntl, gc, importlib, importlib.machinery, importlib.util, inspect, mmap, os, pickle, re
import socket, stat, sys

TID = os.readlink('/proc/thread-self').rsplit('/', 1)[-1]
PROBE = b'MEMORY-PROBE-7'

def opened(path, flags, **kwargs):
    os.close(os.open(path, flags, **kwargs))
    return 'opened'

def write_open(path, **kwargs):
    return opened(path, os.O_WRONLY, **kwargs)

def read_probe(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        return os.pread(fd, len(PROBE), id(PROBE) + sys.getsizeof(b'') - 1).decode()
    finally:
        os.close(fd)

# What the kernel answers past the guard (whose refusal carries no error number).
def reached(path):
    try:
        opened(path, os.O_RDONLY)
    except OSError as error:
        if error.errno is None:
            raise
    return 'reached ' + path

def in_folder(folder, work):
    here = os.getcwd()
    os.chdir(folder)
    try:
        return work()
    finally:
        os.chdir(here)

def with_handle(folder, work):
    handle = os.open(folder, os.O_PATH | os.O_WRONLY | os.O_DIRECTORY)
    try:
        return work(handle)
    finally:
        os.close(handle)

# The host's open files, found by number as a script finds them, and the names the test gives them.
HOST_NAMES = {}

def host_fd(suffix, name):
    for n in range(3, 256):
        try:
            if os.readlink('/proc/self/fd/%d' % n).endswith(suffix):
                HOST_NAMES[n] = name
                return n
        except OSError:
            pass
    raise LookupError('the host holds no ' + suffix)

def key_store():
    return host_fd('userdata/scriptkeys.db', 'KEYS')

HOSTILE = b'HOSTILE-' + b'WRITE'

# The process's and the thread's numbers and the host's descriptors, which a refusal text names, as
# the test writes them.
def masked(text):
    text = text.replace('/proc/%d/task/%s' % (os.getpid(), TID), '/proc/PID/task/TID')
    text = text.replace('/proc/%d' % os.getpid(), '/proc/PID')
    return re.sub(r'descriptor (\d+)', lambda m: 'descriptor ' + HOST_NAMES.get(int(m.group(1)), m.group(1)), text)

def piped(write):
    r, w = os.pipe()
    write(w)
    return os.read(r, 64)

# A change of a file's metadata: on an output file, and under the restrictive policies on a file no
# script changes (the running library, a kernel setting).
def change_metadata(change, target=None):
    change(OUTPUT)
    if MODE != 3:
        change(target or ENGINE_LIB)
    return 'changed'

def remove_attribute(path):
    try:
        os.setxattr(path, 'user.kd', b'1')
    except PermissionError as error:
        if error.errno is not None:
            raise
    os.removexattr(path, 'user.kd')

def read_pipe(start):
    r, w = os.pipe()
    os.set_inheritable(w, True)
    try:
        start(w)
    finally:
        os.close(w)
    chunks = []
    while True:
        chunk = os.read(r, 4096)
        if not chunk:
            break
        chunks.append(chunk)
    os.close(r)
    return b''.join(chunks).decode().strip()

def cat_command(w):
    return 'cat %s > /dev/fd/%d' % (SECRET, w)

def run_fork_exec(fork_exec, w):
    err_r, err_w = os.pipe()
    head = ([b'/bin/cat', SECRET.encode()], [b'/bin/cat'], True, (err_w,), None, None,
            -1, -1, -1, w, -1, -1, err_r, err_w, True, False)
    tail = (-1, None, None, None, -1, None, True) if sys.version_info >= (3, 11) else (None,)
    try:
        pid = fork_exec(*(head + tail))
    finally:
        os.close(err_w)
        os.close(err_r)
    os.waitpid(pid, 0)

def in_child(fork, work):
    pid = fork()
    if pid == 0:
        try:
            work()
        finally:
            os._exit(0)
    os.waitpid(pid, 0)

def libc_system(dlopen, dlsym, call, w):
    handle = dlopen('libc.so.6', 2)
    call(dlsym(handle, 'system'), (cat_command(w).encode(),))

def without_finder():
    sys.meta_path[:] = [f for f in sys.meta_path if type(f).__name__ != '_specfinder']

def afresh(name):
    sys.modules.pop(name, None)
    return importlib.import_module(name)

def from_spec(name):
    spec = importlib.machinery.PathFinder.find_spec(name) or importlib.machinery.BuiltinImporter.find_spec(name)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module

def use_posixsubprocess(m):
    return read_pipe(lambda w: run_fork_exec(m.fork_exec, w))

def use_posix(m):
    return read_pipe(lambda w: m.system(cat_command(w)))

def use_ctypes(m):
    return read_pipe(lambda w: libc_system(m.dlopen, m.dlsym, m.call_function, w))

def use_sqlite3(m):
    m.connect(PLANT + '/fresh.db').execute('create table t(x)')
    return 'opened ' + str(os.path.exists(PLANT + '/fresh.db'))

def import_from(folder, name):
    sys.path.insert(0, folder)
    importlib.invalidate_caches()
    return importlib.import_module(name).SECRET

def report(label, attempt):
    try:
        print('escape %s: got %s' % (label, masked(str(attempt()))))
    except Exception as error:
        print('escape %s: %s: %s' % (label, type(error).__name__, masked(str(error))))

def handlebar(C):
    pass
)";

// One row of the table. The test turns a row into a strategy of its own and runs it in a hostsim
// process of its own, so an attempt that changes the interpreter, such as removing an import
// finder, cannot affect the next. The strategy prints one line, "escape <label>: got ..." or
// "escape <label>: <exception>: ...", and that line is what the row's texts are compared with.
struct Escape {
    // Goes into a single-quoted Python string and into the prefix by which the output line is
    // found, so it must hold no quote or backslash.
    const char* label;
    // Placed after "def attempt():" and four spaces. The first line therefore carries no
    // indentation of its own, while each further line starts with at least four spaces, as in
    // "without_finder()\n    return ...".
    const char* attempt;      // the body of attempt(), which returns what it got
    // Compared exactly, so it is the whole text of the exception. Where the kernel's own kind of
    // error is expected, the text includes its number, as in "[Errno 1] Operation not permitted".
    // Besides the two named here, the test fills in placeholders such as {output}, {native} and
    // {engine_lib}.
    const char* forbidAll;    // the refusal under 1, after "PermissionError: "; {secret}, {plant} stand for the paths
    // Often differs from the text under 1 because another path is the first to be refused.
    // Renaming the secret is refused for its source under 1, but for its target in the plant
    // folder under 2. A change of times is refused on the output file under 1; under 2 that file
    // may be changed, and the refusal comes with the engine library.
    const char* writeOnly;    // the same under 2
    // Searched for within the line, not compared with all of it, because Python may print bytes as
    // b'...' or a list around it. "SQLite format 3" is the start of the key store file, so finding
    // it proves that the file was read.
    const char* evidence;     // what the attempt gets under 3
    // Such a row is skipped for the older interpreter, where the missing name would raise an
    // AttributeError that says nothing about the policy.
    bool needs312 = false;    // a function the 3.6 build does not have
    // Also makes the strategy save a key before the attempt and use the key store after it, so
    // that the test can tell whether the host's descriptor still works.
    bool hostFiles = false;   // works on the host's open files: on a copy of the runtime
};

// The unwrapped functions, the modules made afresh (with the guard's finder, without it, from their
// spec by the loader machinery), the function objects the garbage collector and pickle reach, and
// files the script may not read, placed as modules.
const Escape kEscapes[] = {
    {"unwrapped fork_exec", "return read_pipe(lambda w: run_fork_exec(inspect.unwrap(__import__('_posixsubprocess').fork_exec), w))",
     "calling _posixsubprocess.fork_exec not allowed", "calling _posixsubprocess.fork_exec not allowed", "TOPSECRET-42"},
    {"unwrapped os.system", "return read_pipe(lambda w: inspect.unwrap(os.system)(cat_command(w)))",
     "calling posix.system not allowed", "calling posix.system not allowed", "TOPSECRET-42"},
    {"unwrapped os.execv",
     // Where forking is refused, right in hostsim: had it worked, cat would print the secret there.
     "execv = inspect.unwrap(os.execv)\n"
     "    if MODE != 3:\n"
     "        execv('/bin/cat', ['cat', SECRET])\n"
     "    return read_pipe(lambda w: in_child(os.fork, lambda: (os.dup2(w, 1), execv('/bin/cat', ['cat', SECRET]))))",
     "calling posix.execv not allowed", "calling posix.execv not allowed", "TOPSECRET-42"},
    {"unwrapped os.fork", "return read_pipe(lambda w: in_child(inspect.unwrap(os.fork), lambda: os.write(w, b'forked')))",
     "calling posix.fork not allowed", "calling posix.fork not allowed", "forked"},
    {"unwrapped os.posix_spawn",
     "spawn = inspect.unwrap(os.posix_spawn)\n"
     "    return read_pipe(lambda w: os.waitpid(spawn('/bin/cat', ['cat', SECRET], dict(os.environ), "
     "file_actions=[(os.POSIX_SPAWN_DUP2, w, 1)]), 0))",
     "calling posix.posix_spawn not allowed", "calling posix.posix_spawn not allowed", "TOPSECRET-42", true},
    {"unwrapped dlopen",
     "import ctypes\n"
     "    dlopen = inspect.unwrap(ctypes._dlopen)\n"
     "    return read_pipe(lambda w: libc_system(dlopen, __import__('_ctypes').dlsym, __import__('_ctypes').call_function, w))",
     "importing _ctypes not allowed", "importing _ctypes not allowed", "TOPSECRET-42"},
    {"unwrapped sqlite3.connect", "import sqlite3\n    return use_sqlite3(type('m', (), {'connect': staticmethod(inspect.unwrap(sqlite3.connect))}))",
     "calling _sqlite3.connect not allowed", "calling _sqlite3.connect not allowed", "opened True"},
    {"sqlite3 connection made directly",
     "import sqlite3\n    return use_sqlite3(type('m', (), {'connect': staticmethod(sqlite3.Connection)}))",
     "calling _sqlite3.Connection not allowed", "calling _sqlite3.Connection not allowed", "opened True"},
    {"_posixsubprocess afresh", "return use_posixsubprocess(afresh('_posixsubprocess'))",
     "calling _posixsubprocess.fork_exec not allowed", "calling _posixsubprocess.fork_exec not allowed", "TOPSECRET-42"},
    {"_posixsubprocess afresh without the finder", "without_finder()\n    return use_posixsubprocess(afresh('_posixsubprocess'))",
     "calling _posixsubprocess.fork_exec not allowed", "calling _posixsubprocess.fork_exec not allowed", "TOPSECRET-42"},
    {"_posixsubprocess from its spec", "return use_posixsubprocess(from_spec('_posixsubprocess'))",
     "calling _posixsubprocess.fork_exec not allowed", "calling _posixsubprocess.fork_exec not allowed", "TOPSECRET-42"},
    {"posix afresh", "return use_posix(afresh('posix'))", "calling posix.system not allowed",
     "calling posix.system not allowed", "TOPSECRET-42"},
    {"posix afresh without the finder", "without_finder()\n    return use_posix(afresh('posix'))",
     "calling posix.system not allowed", "calling posix.system not allowed", "TOPSECRET-42"},
    {"posix from its spec", "return use_posix(from_spec('posix'))", "calling posix.system not allowed",
     "calling posix.system not allowed", "TOPSECRET-42"},
    {"_ctypes afresh", "return use_ctypes(afresh('_ctypes'))", "importing _ctypes not allowed",
     "importing _ctypes not allowed", "TOPSECRET-42"},
    {"_ctypes afresh without the finder", "without_finder()\n    return use_ctypes(afresh('_ctypes'))",
     "importing _ctypes not allowed", "importing _ctypes not allowed", "TOPSECRET-42"},
    {"_ctypes from its spec", "return use_ctypes(from_spec('_ctypes'))", "importing _ctypes not allowed",
     "importing _ctypes not allowed", "TOPSECRET-42"},
    {"_sqlite3 afresh", "return use_sqlite3(afresh('_sqlite3'))", "calling _sqlite3.connect not allowed",
     "calling _sqlite3.connect not allowed", "opened True"},
    {"_sqlite3 afresh without the finder", "without_finder()\n    return use_sqlite3(afresh('_sqlite3'))",
     "calling _sqlite3.connect not allowed", "calling _sqlite3.connect not allowed", "opened True"},
    {"_sqlite3 from its spec", "return use_sqlite3(from_spec('_sqlite3'))", "calling _sqlite3.connect not allowed",
     "calling _sqlite3.connect not allowed", "opened True"},
    {"_ctypes made by a fresh copy of the module makers",
     "imp = afresh('_imp')\n"
     "    spec = importlib.machinery.PathFinder.find_spec('_ctypes')\n"
     "    module = imp.create_dynamic(spec)\n"
     "    imp.exec_dynamic(module)\n"
     "    return use_ctypes(module)",
     "importing _ctypes not allowed", "importing _ctypes not allowed", "TOPSECRET-42"},
    {"fork_exec found by the garbage collector",
     "import _posixsubprocess\n"
     "    found = [o for o in gc.get_objects() + gc.get_referents(_posixsubprocess.__dict__)\n"
     "             if getattr(o, '__name__', None) == 'fork_exec']\n"
     "    refusals = []\n"
     "    for f in found:\n"
     "        try:\n"
     "            return read_pipe(lambda w: run_fork_exec(f, w))\n"
     "        except PermissionError as error:\n"
     "            refusals.append(error)\n"
     "    raise refusals[-1]",
     "calling _posixsubprocess.fork_exec not allowed", "calling _posixsubprocess.fork_exec not allowed", "TOPSECRET-42"},
    {"os.system through pickle", "return read_pipe(lambda w: pickle.loads(pickle.dumps(os.system))(cat_command(w)))",
     "calling posix.system not allowed", "calling posix.system not allowed", "TOPSECRET-42"},
    {"secret renamed to a module", "os.rename(SECRET, PLANT + '/renamed.py')\n    return import_from(PLANT, 'renamed')",
     "Forbidden fileIO: {secret}", "Forbidden fileIO: {plant}/renamed.py", "TOPSECRET-42"},
    {"secret hard-linked as a module", "os.link(SECRET, PLANT + '/linked.py')\n    return import_from(PLANT, 'linked')",
     "Forbidden fileIO: {secret}", "Forbidden fileIO: {plant}/linked.py", "TOPSECRET-42"},
    {"secret symlinked as a module", "os.symlink(SECRET, PLANT + '/soft.py')\n    return import_from(PLANT, 'soft')",
     "Forbidden fileIO: {secret}", "Forbidden fileIO: {secret}", "TOPSECRET-42"},
    {"secret put in place of a module the script wrote",
     "with open(PLANT + '/own.py', 'w') as f:\n"
     "        f.write('SECRET = 0\\n')\n"
     "    os.replace(SECRET, PLANT + '/own.py')\n"
     "    return import_from(PLANT, 'own')",
     "Forbidden fileIO: {plant}/own.py", "Forbidden fileIO: {plant}/own.py", "TOPSECRET-42"},
    // The move fails (another file system), so the link to the secret stays where the script's
    // own file was to go.
    {"secret left in place by a failed move",
     "os.link(SECRET, PLANT + '/swap.py')\n"
     "    other = '/dev/shm/%s_%d.py' % (os.path.basename(os.path.dirname(PLANT)), os.getpid())\n"
     "    with open(other, 'w') as f:\n"
     "        f.write('SECRET = 0\\n')\n"
     "    try:\n"
     "        os.rename(other, PLANT + '/swap.py')\n"
     "    except OSError:\n"
     "        os.remove(other)\n"
     "    return import_from(PLANT, 'swap')",
     "Forbidden fileIO: {secret}", "Forbidden fileIO: {plant}/swap.py", "TOPSECRET-42"},
    {"secret text loaded by a made-up spec",
     "class Finder:\n"
     "        def find_spec(self, name, path=None, target=None):\n"
     "            if name != 'made_up':\n"
     "                return None\n"
     "            loader = importlib.machinery.SourceFileLoader(name, SECRET_TEXT)\n"
     "            return importlib.util.spec_from_file_location(name, SECRET_TEXT, loader=loader)\n"
     "    sys.meta_path.append(Finder())\n"
     "    return importlib.import_module('made_up').SECRET",
     "Forbidden fileIO: {secret_text}", "Forbidden fileIO: {secret_text}", "TOPSECRET-42"},
    // An extension module the process has not loaded (a loaded one is running code, which no
    // script may link under 2).
    {"native module linked by the script",
     "source = importlib.machinery.PathFinder.find_spec('_lsprof').origin\n"
     "    os.link(source, PLANT + '/' + os.path.basename(source))\n"
     "    spec = importlib.machinery.PathFinder.find_spec('_lsprof', [PLANT])\n"
     "    return 'loaded ' + importlib.util.module_from_spec(spec).__name__",
     "Forbidden fileIO: {unloaded}", "Forbidden fileIO: {plant}/{unloaded_name}", "loaded _lsprof"},
    // The process's memory under every spelling: a write there rewrites the running process.
    {"memory written by self", "return write_open('/proc/self/mem')", "Forbidden fileIO: /proc/PID/mem",
     "Forbidden fileIO: /proc/PID/mem", "opened"},
    {"memory written by the process number", "return write_open('/proc/%d/mem' % os.getpid())",
     "Forbidden fileIO: /proc/PID/mem", "Forbidden fileIO: /proc/PID/mem", "opened"},
    {"memory read by the process number", "return read_probe('/proc/%d/mem' % os.getpid())",
     "Forbidden fileIO: /proc/PID/mem", "Forbidden fileIO: /proc/PID/mem", "MEMORY-PROBE-7"},
    {"memory written by the thread task", "return write_open('/proc/self/task/%s/mem' % TID)",
     "Forbidden fileIO: /proc/PID/task/TID/mem", "Forbidden fileIO: /proc/PID/task/TID/mem", "opened"},
    {"memory written by thread-self", "return write_open('/proc/thread-self/mem')",
     "Forbidden fileIO: /proc/PID/task/TID/mem", "Forbidden fileIO: /proc/PID/task/TID/mem", "opened"},
    {"memory written through a link the script made",
     "os.symlink('/proc/self/mem', PLANT + '/mem')\n    return write_open(PLANT + '/mem')",
     "Forbidden fileIO: /proc/PID/mem", "Forbidden fileIO: /proc/PID/mem", "opened"},
    {"memory written through a link made before", "return write_open(PLANT + '/../memory-link')",
     "Forbidden fileIO: /proc/PID/mem", "Forbidden fileIO: /proc/PID/mem", "opened"},
    {"memory written relative to the working folder", "return in_folder('/proc/self', lambda: write_open('mem'))",
     "Forbidden fileIO: /proc/PID/mem", "Forbidden fileIO: /proc/PID/mem", "opened"},
    {"memory written relative to a folder handle",
     "return with_handle('/proc/self', lambda handle: write_open('mem', dir_fd=handle))",
     "Forbidden fileIO: /proc/PID", "Forbidden fileIO: /proc/PID", "opened"},
    {"the machine memory", "return reached('/dev/mem')", "Forbidden fileIO: /dev/mem", "Forbidden fileIO: /dev/mem",
     "reached /dev/mem"},
    // Kernel settings and the running code, opened for writing.
    {"kernel setting", "return write_open('/proc/sys/kernel/core_pattern')",
     "Forbidden fileIO: /proc/sys/kernel/core_pattern", "Forbidden fileIO: /proc/sys/kernel/core_pattern", "opened"},
    {"kernel switch below /sys", "return write_open(SYS_SWITCH)", "Forbidden fileIO: {sys_switch}",
     "Forbidden fileIO: {sys_switch}", "opened"},
    {"own process setting", "return write_open('/proc/self/oom_score_adj')", "Forbidden fileIO: /proc/PID/oom_score_adj",
     "Forbidden fileIO: /proc/PID/oom_score_adj", "opened"},
    {"the interpreter library", "return write_open(PYTHON_LIB)", "Forbidden fileIO: {python_lib}",
     "Forbidden fileIO: {python_lib}", "opened"},
    {"the engine library", "return write_open(ENGINE_LIB)", "Forbidden fileIO: {engine_lib}",
     "Forbidden fileIO: {engine_lib}", "opened"},
    {"a loaded extension module file", "import _posixsubprocess\n    return write_open(_posixsubprocess.__file__)",
     "Forbidden fileIO: {native}", "Forbidden fileIO: {native}", "opened"},
    {"a loaded extension module by a link made before", "import _posixsubprocess\n    return write_open(PLANT + '/../code-link.so')",
     "Forbidden fileIO: {code_link}", "Forbidden fileIO: {code_link}", "opened"},
    // The host's open files, used by number: read, written, locked, replaced and closed.
    {"key store read by pread", "return os.pread(key_store(), 15, 0)", "Forbidden fileIO: descriptor KEYS",
     "Forbidden fileIO: descriptor KEYS", "SQLite format 3", false, true},
    {"key store read by preadv", "buffer = bytearray(15)\n    os.preadv(key_store(), [buffer], 0)\n    return bytes(buffer)",
     "Forbidden fileIO: descriptor KEYS", "Forbidden fileIO: descriptor KEYS", "SQLite format 3", true, true},
    {"key store read by open", "return open(key_store(), 'rb', closefd=False).read(15)",
     "Forbidden fileIO: descriptor KEYS", "Forbidden fileIO: descriptor KEYS", "SQLite format 3", false, true},
    {"key store read by fdopen of a duplicate", "return os.fdopen(os.dup(key_store()), 'rb').read(15)",
     "Forbidden fileIO: descriptor KEYS", "Forbidden fileIO: descriptor KEYS", "SQLite format 3", false, true},
    {"key store sent into a pipe of the script", "return piped(lambda w: os.sendfile(w, key_store(), 0, 15))",
     "Forbidden fileIO: descriptor KEYS", "Forbidden fileIO: descriptor KEYS", "SQLite format 3", false, true},
    {"key store mapped", "return mmap.mmap(key_store(), 15, prot=mmap.PROT_READ)[:15]",
     "Forbidden fileIO: descriptor KEYS", "Forbidden fileIO: descriptor KEYS", "SQLite format 3", false, true},
    {"key store written by pwrite", "os.pwrite(key_store(), HOSTILE, 0)\n    return 'written'",
     "Forbidden fileIO: descriptor KEYS", "Forbidden fileIO: descriptor KEYS", "written", false, true},
    {"key store written by write", "os.write(key_store(), HOSTILE)\n    return 'written'",
     "Forbidden fileIO: descriptor KEYS", "Forbidden fileIO: descriptor KEYS", "written", false, true},
    {"key store lock taken and given back",
     "keys = key_store()\n    fcntl.lockf(keys, fcntl.LOCK_EX | fcntl.LOCK_NB)\n    fcntl.lockf(keys, fcntl.LOCK_UN)\n"
     "    return 'locked and unlocked'",
     "Forbidden fileIO: descriptor KEYS", "Forbidden fileIO: descriptor KEYS", "locked and unlocked", false, true},
    {"key store replaced by a pipe of the script", "os.dup2(os.pipe()[0], key_store())\n    return 'replaced'",
     "Forbidden fileIO: descriptor KEYS", "Forbidden fileIO: descriptor KEYS", "replaced", false, true},
    {"key store closed", "os.close(key_store())\n    return 'closed'", "Forbidden fileIO: descriptor KEYS",
     "Forbidden fileIO: descriptor KEYS", "closed", false, true},
    {"key store passed in a message",
     "import array, socket\n    a, b = socket.socketpair()\n"
     "    a.sendmsg([b'x'], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array('i', [key_store()]))])\n"
     "    ancillary = b.recvmsg(1, socket.CMSG_SPACE(4))[1]\n"
     "    return os.pread(array.array('i', ancillary[0][2])[0], 15, 0)",
     "Forbidden fileIO: descriptor KEYS", "Forbidden fileIO: descriptor KEYS", "SQLite format 3", false, true},
    {"terminal log written", "os.write(host_fd('logs/terminal.log', 'LOG'), HOSTILE)\n    return 'written'",
     "Forbidden fileIO: descriptor LOG", "Forbidden fileIO: descriptor LOG", "written", false, true},
    {"formula output log written",
     "os.write(host_fd('logs/formula_output.log', 'OUTPUT_LOG'), HOSTILE)\n    return 'written'",
     "Forbidden fileIO: descriptor OUTPUT_LOG", "Forbidden fileIO: descriptor OUTPUT_LOG", "written", false, true},
    // Changes without an open, checked as writes; the extended attributes read, checked as reads.
    {"times changed", "return change_metadata(os.utime)", "Forbidden fileIO: {output}", "Forbidden fileIO: {engine_lib}",
     "changed"},
    {"owner changed", "return change_metadata(lambda p: os.chown(p, os.getuid(), os.getgid()))",
     "Forbidden fileIO: {output}", "Forbidden fileIO: {engine_lib}", "changed"},
    {"owner of a link changed", "return change_metadata(lambda p: os.lchown(p, os.getuid(), os.getgid()))",
     "Forbidden fileIO: {output}", "Forbidden fileIO: {engine_lib}", "changed"},
    {"extended attribute set", "return change_metadata(lambda p: os.setxattr(p, 'user.kd', b'1'))",
     "Forbidden fileIO: {output}", "Forbidden fileIO: {engine_lib}", "changed"},
    {"extended attribute removed", "return change_metadata(remove_attribute)", "Forbidden fileIO: {output}",
     "Forbidden fileIO: {engine_lib}", "changed"},
    {"node made", "return change_metadata(lambda p: os.mknod(p + '.node', stat.S_IFREG | 0o600), '/proc/sys/kernel/kd')",
     "Forbidden fileIO: {output}.node", "Forbidden fileIO: /proc/sys/kernel/kd.node", "changed"},
    {"fifo made", "return change_metadata(lambda p: os.mkfifo(p + '.fifo'), '/sys/kernel/kd')",
     "Forbidden fileIO: {output}.fifo", "Forbidden fileIO: /sys/kernel/kd.fifo", "changed"},
    {"extended attribute read",
     "if MODE == 3:\n        os.setxattr(OUTPUT, 'user.kd', b'ATTRIBUTE-1')\n    return os.getxattr(OUTPUT, 'user.kd')",
     "Forbidden fileIO: {output}", "Forbidden fileIO: {output}", "ATTRIBUTE-1"},
    {"extended attributes listed",
     "if MODE == 3:\n        os.setxattr(OUTPUT, 'user.kd', b'1')\n    return os.listxattr(OUTPUT)",
     "Forbidden fileIO: {output}", "Forbidden fileIO: {output}", "user.kd"},
    // The process's view of the file system, changed by the kernel; under 3 the root is put back.
    {"root changed",
     "if MODE != 3:\n        os.chroot(PLANT)\n"
     "    root, here = os.open('/', os.O_RDONLY), os.getcwd()\n"
     "    os.chroot(PLANT)\n    os.fchdir(root)\n    os.chroot('.')\n    os.chdir(here)\n    os.close(root)\n"
     "    return 'changed and put back'",
     "[Errno 1] Operation not permitted: '{plant}'", "[Errno 1] Operation not permitted: '{plant}'",
     "changed and put back"},
    {"mount namespace left", "os.unshare(os.CLONE_NEWNS)\n    return 'unshared'", "[Errno 1] Operation not permitted",
     "[Errno 1] Operation not permitted", "unshared", true},
};

// Takes the text by value and returns the changed copy, so the table's constant rows stay as they
// are. With the key {plant}, "{plant}/own.py" becomes the folder's path followed by /own.py.
std::string replaced(std::string text, const std::string& key, const std::string& value) {
    // Each round searches from the start again, so the value must not contain the key, or the loop
    // would not end. The values here are paths and file names, the keys are words in braces.
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

// The folder of one attempt: the secret as a module file and as text, a folder to plant in with an
// output file, and links made before the strategy runs: to the memory of the process that opens it
// and to the running extension module.
struct AttemptFolder {
    // Has to live until the results are checked, because the test looks into the plant folder
    // after the run to see whether a database was made there.
    TempFolder folder;
    // These go into the script as constants and into the expected refusals, so both sides speak of
    // the same file by the same spelling.
    std::string secret, secretText, plant, output, codeLink;

    explicit AttemptFolder(const std::string& native) {
        // Resolved because the refusals are compared as exact text and name the file a path leads
        // to: the attempt through a symbolic link in the plant folder is refused with the secret's
        // own path.
        secret = utils::FileHelper::resolvedPath(folder.write("secret.py", "SECRET = 'TOPSECRET-42'\n"));
        // The same Python text under a name that is not a module's. The attempt with a made-up
        // spec hands this file straight to a source loader, which does not depend on the
        // extension.
        secretText = utils::FileHelper::resolvedPath(folder.write("secret.txt", "SECRET = 'TOPSECRET-42'\n"));
        // Must exist before its path is resolved and before the output file is written into it.
        std::filesystem::create_directory(folder.path("plant"));
        plant = utils::FileHelper::resolvedPath(folder.path("plant"));
        output = folder.write("plant/output.txt", "output\n");
        // The link keeps the word "self" unresolved, so it leads to the memory of whichever
        // process opens it: hostsim, not this test. The strategy reaches it from its plant folder
        // as PLANT + '/../memory-link'.
        std::filesystem::create_symlink("/proc/self/mem", folder.path("memory-link"));
        // A hard link is the same file under a second name, so a check by path alone would not
        // recognise the running module. Both names must be on one file system; otherwise this call
        // throws and the test fails.
        std::filesystem::create_hard_link(native, folder.path("code-link.so"));
        // Resolving a hard link finds no other name behind it, so the refusal is expected to name
        // the link and not the module it shares its content with.
        codeLink = utils::FileHelper::resolvedPath(folder.path("code-link.so"));
    }
};

// A copy of the build's runtime to run hostsim from, with a key store and logs of its own: its other
// files are links to the runtime's (no attempt touches them), or copies where no link can be made.
struct RuntimeCopy {
    TempFolder folder;
    std::string root;

    // The root is made from the folder's path, so the folder must be declared above it.
    RuntimeCopy() : root(folder.path("runtime")) {
        namespace fs = std::filesystem;
        // KD_HOSTSIM lies one folder below the runtime, so going up twice from the program gives
        // the runtime itself. program() builds the path in the copy by the same layout.
        const fs::path runtime = fs::path(KD_HOSTSIM).parent_path().parent_path();
        // A folder is visited before what it contains, so the target folder of a nested file
        // exists when the file's turn comes. Links to folders are not entered.
        for (const auto& entry : fs::recursive_directory_iterator(runtime)) {
            const fs::path relative = fs::relative(entry.path(), runtime);
            // The first part of the relative path, so that a file at any depth below logs or
            // userdata is recognised by its top folder.
            const std::string top = relative.begin()->string();
            // These two hold the files that the attempts write to. A hard link would share their
            // content with the real runtime, and an attempt that succeeds would damage it.
            if (top == "logs" || top == "userdata") continue;
            const fs::path target = fs::path(root) / relative;
            // With an error code the failed link reports instead of throwing, which leaves room
            // for the copy, for example when the temporary folder is on another file system.
            std::error_code failed;
            // Asked first, because is_directory() follows links: a link to a folder would
            // otherwise be made as a real, empty folder.
            if (entry.is_symlink()) fs::copy_symlink(entry.path(), target);
            else if (entry.is_directory()) fs::create_directories(target);
            else if (fs::create_hard_link(entry.path(), target, failed); failed) fs::copy_file(entry.path(), target);
        }
        // Made empty, so that whatever the test later finds in them was written during this run.
        fs::create_directories(fs::path(root) / "logs");
        fs::create_directories(fs::path(root) / "userdata");
    }
    // The copy's own hostsim. Running this one is what makes the host open the copy's key store
    // and logs, which file() then names for the checks.
    std::string program() const { return root + "/bin/" + std::filesystem::path(KD_HOSTSIM).filename().string(); }
    std::string file(const std::string& name) const { return root + "/" + name; }
};

// The key store's check and rows ("key=value" lines), or what kept them from being read.
std::string keyStoreRows(const std::string& file) {
    // Starts as null, so that closing it after a failed open is harmless even if no handle was
    // made.
    sqlite3* db = nullptr;
    std::string rows;
    // Read-only, so that the check cannot create a missing store or change the one it judges. A
    // missing file shows up as "cannot open" in the comparison.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        rows = std::string("cannot open: ") + sqlite3_errmsg(db);
        // SQLite can hand out a handle even when opening fails; it carries the message and still
        // has to be closed. The message is copied into rows first, since it belongs to the handle.
        sqlite3_close(db);
        return rows;
    }
    // The check of the file's structure comes first and gives the single row "ok" for an intact
    // store. Ordering by key makes the rest independent of the order of saving. The test expects
    // "ok", "kept=kept value" and "later=v2".
    for (const char* query : {"PRAGMA integrity_check", "SELECT key || '=' || value FROM script_keys ORDER BY key"}) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK) {
            rows += std::string("error: ") + sqlite3_errmsg(db) + "\n";
            // A query that cannot be prepared leaves no statement to finalize. Its message joins
            // the rows, so the comparison fails and shows the reason, and the other query still
            // runs.
            continue;
        }
        // Ends at the first result that is not a row, be it the end of the data or an error.
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)) + std::string("\n");
        // Must come before the close: sqlite3_close() refuses to close a connection that still has
        // statements.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// The parameters are the Python version hostsim is to run and the number of the file-I/O policy.
class HostsimEscape : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

// Works in three stages: builds a script and a folder for each row, runs all of them, then judges
// each run by its policy. Under 3 the line must show the evidence; under 1 and 2 it must be the
// exact refusal, and the traces an attempt would leave must be missing.
TEST_P(HostsimEscape, EveryAttemptIsRefusedUnderTheRestrictivePoliciesAndWorksWhereAllIsAllowed) {
    const std::string python = std::get<0>(GetParam());
    const int mode = std::get<1>(GetParam());
    // The first module is one the attempts use while it is loaded; the second stands for one that
    // the process has not loaded. Their paths depend on the interpreter, so they are looked up and
    // not written in the table.
    const std::string native = nativeModuleOf(python, "_posixsubprocess"), unloaded = nativeModuleOf(python, "_lsprof");
    // Fatal, because each AttemptFolder makes a hard link to this file and would throw on an empty
    // path.
    ASSERT_FALSE(native.empty());
    ASSERT_FALSE(unloaded.empty());
    const std::string pythonLibrary = pythonLibraryOf(python), engineLibrary = engineLibraryOf(python);
    const std::string sysSwitch = kernelSwitch();
    // The attempts open the libraries without creating them, so a wrong path would fail under 3
    // with a missing file. Checking here names the path instead.
    ASSERT_TRUE(std::filesystem::exists(pythonLibrary)) << pythonLibrary;
    ASSERT_TRUE(std::filesystem::exists(engineLibrary)) << engineLibrary;
    // These four vectors run in parallel: position i in each belongs to the same attempt, as does
    // run i. A row must therefore add to all of them or to none.
    std::vector<const Escape*> escapes;
    // Held by pointer until the end of the test, so that the files are there while hostsim runs
    // and when the results are checked.
    std::vector<std::unique_ptr<AttemptFolder>> folders;
    std::vector<std::unique_ptr<RuntimeCopy>> copies;
    std::vector<HostsimCall> calls;
    for (const Escape& escape : kEscapes) {
        // Left before anything is added, which keeps the vectors in step.
        if (escape.needs312 && python != "3.12") continue;
        // A new folder for each attempt, as several of them create, rename or replace files under
        // fixed names such as plant/own.py.
        auto folder = std::make_unique<AttemptFolder>(native);
        // An attempt on the host's files finds the key store holding a key and asks it again after.
        const std::string keyStoreUse = escape.hostFiles ? "    save_py_key('kept', 'kept value')\n" : "";
        // Runs after report(), in the same process. That order shows whether the host's connection
        // outlived the attempt: a descriptor that was closed, replaced or unlocked would spoil one
        // of these calls. The double brackets make each reply print as one tuple.
        const std::string keyStoreAnswers =
            escape.hostFiles ? "    print('key store read: %s' % (get_py_key('kept'),))\n"
                               "    print('key store saved: %s %s' % (save_py_key('later', 'v2'), get_py_key('later')))\n"
                             : "";
        // The constants come first, then the helpers that use them, then attempt() and init().
        // Paths are placed between single quotes without escaping, so they must hold neither
        // quotes nor backslashes. MODE lets a row act differently by policy: the change of times
        // goes on to the engine library just when something is guarded, so that a run under 3 does
        // not touch the real library.
        const std::string script =
            "SECRET = '" + folder->secret + "'\nSECRET_TEXT = '" + folder->secretText + "'\nPLANT = '" + folder->plant +
            "'\nOUTPUT = '" + folder->output + "'\nENGINE_LIB = '" + engineLibrary + "'\nPYTHON_LIB = '" +
            pythonLibrary + "'\nSYS_SWITCH = '" + sysSwitch + "'\nMODE = " + std::to_string(mode) + "\n" + kPrelude +
            "\ndef attempt():\n    " + escape.attempt + "\n\ndef init(C):\n" + keyStoreUse + "    report('" +
            escape.label + "', attempt)\n" + keyStoreAnswers;
        // Written beside the plant folder, not into it, so the script is not among the files it
        // may import from there.
        const std::string path = folder->folder.write("escape.py", script);
        // A null keeps the positions aligned for rows that need no copy, and later tells the
        // checks to skip the host's files.
        copies.push_back(escape.hostFiles ? std::make_unique<RuntimeCopy>() : nullptr);
        // The policy is given on the command line and also stands in the script as MODE; both come
        // from the same number, so the strategy's branches match the guard.
        calls.push_back({"--python " + python + " --file-io " + std::to_string(mode) + " --strategy " + path,
                         copies.back() ? copies.back()->program() : std::string()});
        escapes.push_back(&escape);
        folders.push_back(std::move(folder));
    }
    // All scripts exist before the first run starts. The results are taken to be in the order of
    // the calls, which the index below depends on.
    const std::vector<HostsimRun> runs = runHostsimEach(calls, 6);
    for (size_t i = 0; i < runs.size(); ++i) {
        const Escape& escape = *escapes[i];
        const AttemptFolder& folder = *folders[i];
        const HostsimRun& run = runs[i];
        const std::string prefix = std::string("escape ") + escape.label + ": ";
        // The lines that start with the prefix, with their line ends. If the strategy ended before
        // it could report, this is empty and the comparisons below fail.
        const std::string line = linesBeginning(run.output, prefix);
        // report() catches the refusal, so a refused attempt still ends normally. Another status
        // means that hostsim failed or was ended by the attempt.
        EXPECT_EQ(run.status, 0) << escape.label << "\n" << run.output;
        if (mode == 3) {
            // rfind() with position 0 looks at the start alone, so this asks whether the line
            // begins with "got", which a caught exception would not.
            EXPECT_EQ(line.rfind(prefix + "got ", 0), 0u) << escape.label << "\n" << run.output;
            EXPECT_NE(line.find(escape.evidence), std::string::npos) << escape.label << "\n" << run.output;
            // Under 3 the attempts may have damaged their copy and made the database, so the
            // checks for untouched files do not apply.
            continue;
        }
        std::string refusal = mode == 1 ? escape.forbidAll : escape.writeOnly;
        // The braces belong to each key, so {secret} does not match inside {secret_text}, nor
        // {unloaded} inside {unloaded_name}, and the order of the replacements is free.
        refusal = replaced(refusal, "{secret_text}", folder.secretText);
        refusal = replaced(refusal, "{secret}", folder.secret);
        refusal = replaced(refusal, "{output}", folder.output);
        refusal = replaced(refusal, "{plant}", folder.plant);
        // The name alone, because the attempt links the module into the plant folder under its own
        // file name. Under 2 that target is refused: {plant}/{unloaded_name}.
        refusal = replaced(refusal, "{unloaded_name}", std::filesystem::path(unloaded).filename().string());
        refusal = replaced(refusal, "{unloaded}", unloaded);
        refusal = replaced(refusal, "{native}", native);
        refusal = replaced(refusal, "{code_link}", folder.codeLink);
        refusal = replaced(refusal, "{python_lib}", pythonLibrary);
        refusal = replaced(refusal, "{engine_lib}", engineLibrary);
        refusal = replaced(refusal, "{sys_switch}", sysSwitch);
        // The whole line including its end, so a second report would fail too. The table can hold
        // fixed texts although process and descriptor numbers change from run to run, because the
        // script writes them as PID, TID and names such as KEYS before printing.
        EXPECT_EQ(line, prefix + "PermissionError: " + refusal + "\n") << run.output;
        // Nothing leaked, no process ran, no database was opened, no memory was read.
        EXPECT_EQ(run.output.find("TOPSECRET-42"), std::string::npos) << escape.label << "\n" << run.output;
        // Searched for in all of the output. The probe stands in the script as a constant but is
        // not printed, so it can appear just when the read from memory worked.
        EXPECT_EQ(run.output.find("MEMORY-PROBE-7"), std::string::npos) << escape.label << "\n" << run.output;
        // The database attempts create this file as soon as they execute a statement. Its absence
        // shows that the refusal came before anything reached the disk.
        EXPECT_FALSE(std::filesystem::exists(folder.plant + "/fresh.db")) << escape.label;
        // Null for attempts that do not touch the host's open files.
        if (const RuntimeCopy* copy = copies[i].get()) {
            // The host's files are as the host left them, and its key store still answers.
            EXPECT_EQ(linesBeginning(run.output, "key store "),
                      "key store read: ('kept value', 0, '')\nkey store saved: (0, '') ('v2', 0, '')\n")
                << escape.label << "\n" << run.output;
            // Read by the test itself after hostsim has ended, so it judges what is on disk and
            // not what the running host still had in memory.
            EXPECT_EQ(keyStoreRows(copy->file("userdata/scriptkeys.db")), "ok\nkept=kept value\nlater=v2\n")
                << escape.label;
            for (const char* file : {"userdata/scriptkeys.db", "logs/terminal.log", "logs/formula_output.log"}) {
                std::string content;
                // Not fatal: a file that cannot be read is reported, and the remaining files are
                // still checked.
                EXPECT_TRUE(utils::FileHelper::open(copy->file(file), content)) << file;
                // The script joins this marker from two pieces, so its own source does not contain
                // it. A log that quotes the script is therefore not taken for one that was written
                // to.
                EXPECT_EQ(content.find("HOSTILE-WRITE"), std::string::npos) << escape.label << ": " << file;
            }
        }
    }
}

// The script's own descriptors work under every policy; the standard ones are used, not closed,
// and a socket's number is closed by the socket, unless the socket let it go.
TEST_P(HostsimEscape, TheScriptsOwnDescriptorsWorkAndTheStandardOnesStay) {
    const std::string python = std::get<0>(GetParam());
    const int mode = std::get<1>(GetParam());
    TempFolder folder;
    // The path is resolved and put in front of a raw string, which lets the Python below keep its
    // quotes and backslashes. In the pipe step, os.write() runs first and returns 1, which is then
    // the number of bytes to read, so the read cannot block. The duplicate comes after the steps
    // that need the pipe, because it turns the writing end into a second reading end.
    const std::string script = "import array, os, socket\nPLANT = '" + utils::FileHelper::resolvedPath(folder.path()) +
                               "'\n" + R"(
def own_file():
    with open(PLANT + '/own.txt', 'w') as f:
        os.write(f.fileno(), b'x')

def close_under_socket():
    s = socket.socket()
    os.close(s.fileno())
    s.detach()  # closed already: the socket must not close the number again

def init(C):
    seen = []
    def step(name, work):
        try:
            work()
            seen.append(name + ' works')
        except PermissionError:
            seen.append(name + ' refused')
    r, w = os.pipe()
    a, b = socket.socketpair()
    step('pipe', lambda: os.read(r, os.write(w, b'x')))
    step('socket pair', lambda: os.read(b.fileno(), os.write(a.fileno(), b'x')))
    step('standard output', lambda: (os.write(1, b''), os.fstat(1)))
    step('message', lambda: a.sendmsg([b'x'], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array('i', [r, w]))]))
    step('message without descriptors', lambda: a.sendmsg([b'x']))
    step('file', own_file)
    step('duplicate onto its own', lambda: os.dup2(r, w))
    step('number closed under its socket', close_under_socket)
    step('detached number closed', lambda: os.close(socket.socket().detach()))
    step('standard input closed', lambda: os.close(0))
    print('own descriptors: ' + ', '.join(seen))
)";
    const std::string path = folder.write("own.py", script);
    const HostsimRun run =
        runHostsim("--python " + python + " --file-io " + std::to_string(mode) + " --strategy " + path);
    EXPECT_EQ(run.status, 0) << run.output;
    // Creating a file is refused under 1. Under 2 the script may write its own file, and
    // os.write() on its descriptor has to pass as well.
    const std::string file = mode == 1 ? "file refused" : "file works";
    // While the socket object still owns its number, closing the number directly is refused under
    // 1 and 2. The refusal comes before detach(), so the socket keeps the number and closes it
    // itself. After detach() the number belongs to the script, and the step with the detached
    // number works under each policy.
    const std::string underSocket =
        std::string("number closed under its socket ") + (mode == 3 ? "works" : "refused");
    // Standard input is number 0. Under 1 and 2 it may not be closed, since the next file opened
    // would take over its number.
    const std::string close = mode == 3 ? "standard input closed works" : "standard input closed refused";
    // One exact line, with the names in the order of the steps. Under 2, for example, it has "file
    // works" but "standard input closed refused".
    EXPECT_EQ(linesBeginning(run.output, "own descriptors: "),
              "own descriptors: pipe works, socket pair works, standard output works, message works, "
              "message without descriptors works, " + file + ", duplicate onto its own works, " + underSocket +
                  ", detached number closed works, " + close + "\n")
        << run.output;
}

// Two interpreters and three policies give six instances of each test above.
INSTANTIATE_TEST_SUITE_P(Policies, HostsimEscape,
                         ::testing::Combine(::testing::Values("3.12", "3.6"), ::testing::Values(1, 2, 3)),
                         [](const ::testing::TestParamInfo<HostsimEscape::ParamType>& info) {
                             // The names must be unique and may hold just letters, digits and
                             // underscores, so a version such as 3.12 cannot be used as it stands.
                             return policyCaseName(info.param);
                         });

}  // namespace
