// The file-access guard of the restrictive file-I/O policies: which accesses of a script are
// refused, with what text, in both builds; what it refuses besides files; and what the import
// system may still do. The guard is installed once per process by its first strategy: each case
// sets the policy first, in a process of its own.
#include "enginelog.h"
#include "enginetest.h"
#include "scriptguardopener.h"
#include "engineloops.h"
#include "hostrecord.h"
#include "motorlib/FormulaManager.h"
#include "python/scriptguard.h"
#include "python/strategon.h"
#include "TempFolder.h"
#include "strategontestaccess.h"
#include "utils/FileHelper.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

#define FILE_GUARD_TEST KD_ENGINE_SUITE(FileGuard)

namespace {

// What a call raises: "ok" (or its result), or the error's type and text.
const char* const kHelpers = R"(
import os, sys

def attempt(function, *args, **kwargs):
    try:
        result = function(*args, **kwargs)
    except Exception as error:
        return '%s: %s' % (type(error).__name__, error)
    if hasattr(result, 'close'):
        result.close()
    return 'ok'

def attempt_import(name):
    try:
        __import__(name)
        return 'imported'
    except Exception as error:
        return '%s: %s' % (type(error).__name__, error)
)";

struct Attempt {
    std::string expression;
    std::string result;
};

class FILE_GUARD_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    static void TearDownTestSuite() { openScriptGuard(); }
    void SetUp() override {
        const bool installed = onWork<bool>([] {
            py::object first = py::reinterpret_borrow<py::list>(PySys_GetObject("meta_path"))[0];
            return py::str(py::type::of(first).attr("__name__")).cast<std::string>() == "_specfinder";
        });
        if (installed) GTEST_SKIP() << "the guard of this process is installed: run each case alone (ctest does)";
        m_folder = std::filesystem::canonical(m_files.path()).string();
        m_files.write("data.txt", "data\n");
    }
    void TearDown() override {
        if (m_strategy) onWork([this] { m_strategy->stop(); });
        utils::CSingletonT<se::FormulaManager>::instance()->setAllowPyFileIO(3);
    }

    // The first strategy of the process under the policy, with the helpers loaded.
    se::Strategon& guarded(int policy, const std::string& source = "") {
        utils::CSingletonT<se::FormulaManager>::instance()->setAllowPyFileIO(policy);
        m_strategy = createTestStrategy(testRunParam("file_guard_1"));
        m_host.attach(*m_strategy);
        const std::string path = m_files.write("file_guard_1.py", std::string(kHelpers) + source);
        EXPECT_EQ(onWork<int>([&] { return m_strategy->loadFile(path, "key"); }), 0);
        return *m_strategy;
    }

    std::string eval(const std::string& expression) {
        return onWork<std::string>([&] {
            const py::object& module = se::StrategonTestAccess(*m_strategy).module().get();
            return py::str(py::eval(expression, module.attr("__dict__"))).cast<std::string>();
        });
    }

    void expectAttempts(const std::vector<Attempt>& attempts) {
        for (const Attempt& a : attempts) EXPECT_EQ(eval(a.expression), a.result) << a.expression;
    }

    void expectModuleBodiesReadOnlyTheirOwnFolder(int policy);

    // A path of the fixture folder as a Python literal, and the text a refusal gives for it.
    std::string quoted(const std::string& name) const { return "'" + m_folder + "/" + name + "'"; }
    std::string forbidden(const std::string& name) const {
        return "PermissionError: Forbidden fileIO: " + m_folder + "/" + name;
    }

    TempFolder m_files;
    std::string m_folder;  // the fixture folder with its links resolved
    HostRecord m_host;
    std::shared_ptr<se::Strategon> m_strategy;
};

TEST_F(FILE_GUARD_TEST, ForbidAllRefusesEveryAccessOfAScript) {
    std::filesystem::create_symlink(m_folder + "/data.txt", m_folder + "/link.txt");
    utils::ScopedLogCapture log(se::engineLogger());
    guarded(1);
    const std::string data = quoted("data.txt");
    std::vector<Attempt> attempts = {
        {"attempt(open, " + data + ")", forbidden("data.txt")},
        {"attempt(open, " + data + ", 'w')", forbidden("data.txt")},
        {"attempt(os.open, " + data + ", os.O_RDONLY)", forbidden("data.txt")},
        {"attempt(os.remove, " + data + ")", forbidden("data.txt")},
        {"attempt(os.mkdir, " + quoted("new") + ")", forbidden("new")},
        {"attempt(open, " + quoted("link.txt") + ")", forbidden("data.txt")},
        {"attempt(open, '/nonexistent/dir/x.txt')", "PermissionError: Forbidden fileIO: /nonexistent/dir/x.txt"},
        {"attempt(open, b" + data + ")", forbidden("data.txt")},
        {"attempt(os.rename, " + quoted("data.txt") + ", " + quoted("moved.txt") + ")", forbidden("data.txt")},
        {"attempt(os.link, " + quoted("data.txt") + ", " + quoted("hard.txt") + ")", forbidden("data.txt")},
        {"attempt(os.symlink, " + quoted("data.txt") + ", " + quoted("soft.txt") + ")", forbidden("data.txt")},
        {"attempt(os.chmod, " + data + ", 0o600)", forbidden("data.txt")},
        {"attempt(os.truncate, " + data + ", 0)", forbidden("data.txt")},
        {"attempt(os.listdir, '" + m_folder + "')", "PermissionError: Forbidden fileIO: " + m_folder},
        {"attempt(lambda: list(os.scandir('" + m_folder + "')))", "PermissionError: Forbidden fileIO: " + m_folder},
        // A file descriptor was checked when it was opened.
        {"attempt(lambda: [open(fd) for fd in os.pipe()])", "ok"},
        // Other names of the same functions.
        {"attempt(__import__('io').open, " + data + ")", forbidden("data.txt")},
        {"attempt(__import__('_io').FileIO, " + data + ")", forbidden("data.txt")},
        {"attempt(__import__('posix').open, " + data + ", os.O_RDONLY)", forbidden("data.txt")},
        {"attempt(open, file=" + data + ")", forbidden("data.txt")},
    };
#if PY_VERSION_HEX >= 0x03080000
    attempts.push_back({"attempt(__import__('mmap').mmap, -1, 16)", "PermissionError: operation not permitted"});
#endif
    expectAttempts(attempts);
    const auto lines = log.matching("[strategon] file I/O check, " + m_folder + "/data.txt, bWrite:");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, "[strategon] file I/O check, " + m_folder + "/data.txt, bWrite:false, deny all");
    EXPECT_EQ(utils::FileHelper::resolvedPath(m_folder + "/data.txt"), m_folder + "/data.txt");
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/data.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/new"));
}

TEST_F(FILE_GUARD_TEST, AllowWriteRefusesEveryRead) {
    guarded(2);
    const std::string data = quoted("data.txt");
    expectAttempts({
        {"attempt(open, " + quoted("a.txt") + ", 'a')", "ok"},
        {"attempt(open, " + quoted("w.txt") + ", 'w')", "ok"},
        {"attempt(open, " + quoted("x.txt") + ", 'x')", "ok"},
        {"attempt(open, " + quoted("k.txt") + ", mode='w')", "ok"},
        {"attempt(lambda: os.close(os.open(" + quoted("o.txt") + ", os.O_WRONLY | os.O_CREAT)))", "ok"},
        {"attempt(os.chmod, " + data + ", 0o644)", "ok"},
        {"attempt(os.mkdir, " + quoted("made") + ")", "ok"},
        {"attempt(os.rename, " + quoted("w.txt") + ", " + quoted("renamed.txt") + ")", "ok"},
        {"attempt(os.listdir, '" + m_folder + "')", "ok"},
        {"attempt(open, __import__('pathlib').Path(" + quoted("p.txt") + "), 'w')", "ok"},
        {"attempt(open, " + data + ")", forbidden("data.txt")},
        {"attempt(open, " + data + ", 'rb')", forbidden("data.txt")},
        {"attempt(open, " + data + ", 'r+')", forbidden("data.txt")},
        {"attempt(open, " + data + ", 'w+')", forbidden("data.txt")},
        {"attempt(open, " + data + ", 'a+')", forbidden("data.txt")},
        {"attempt(open, " + data + ", mode='r+')", forbidden("data.txt")},
        {"attempt(os.open, " + data + ", os.O_RDONLY)", forbidden("data.txt")},
        {"attempt(os.open, " + data + ", os.O_RDWR)", forbidden("data.txt")},
        {"attempt(open, __import__('pathlib').Path(" + data + "))", forbidden("data.txt")},
        {"attempt(__import__('_io').FileIO, " + data + ")", forbidden("data.txt")},
    });
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/renamed.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder + "/made"));
    // Output files that exist are written again, renamed and removed as before.
    expectAttempts({
        {"attempt(lambda: open(" + quoted("a.txt") + ", 'a').write('more'))", "ok"},
        {"attempt(lambda: os.close(os.open(" + quoted("a.txt") + ", os.O_WRONLY | os.O_TRUNC)))", "ok"},
        {"attempt(os.replace, " + quoted("renamed.txt") + ", " + quoted("a.txt") + ")", "ok"},
        {"attempt(os.remove, " + quoted("x.txt") + ")", "ok"},
        // A descriptor's link is the file it names: the test's output, a file the script writes.
        {"attempt(lambda: os.close(os.open('/dev/stdout', os.O_WRONLY)))", "ok"},
        {"attempt(lambda: [open('/proc/self/fd/%d' % f.fileno(), 'a').close() or f.close() for f in [open(" +
             quoted("fd.txt") + ", 'w')]])",
         "ok"},
    });
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/x.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/renamed.txt"));
}

// What the script wrote counts by the file it reached, not by the path it named: a module on disk
// before the run, written through another name of its file (a hard link made before the run),
// no longer loads as untouched. A file of no name opened in a folder (O_TMPFILE) is a new file there.
TEST_F(FILE_GUARD_TEST, AWriteIsRecordedByTheFileItReached) {
    std::filesystem::create_directories(m_folder + "/mods");
    m_files.write("mods/linked_mod.py", "VALUE = 'untouched'\n");
    m_files.write("mods/other_mod.py", "VALUE = 'untouched'\n");
    std::filesystem::create_hard_link(m_folder + "/mods/linked_mod.py", m_folder + "/alias.txt");
    guarded(2);
    expectAttempts({
        {"attempt(lambda: open(" + quoted("alias.txt") + ", 'w').write(\"VALUE = 'written'\\n\"))", "ok"},
        {"attempt(lambda: sys.path.insert(0, " + quoted("mods") + "))", "ok"},
        {"attempt_import('linked_mod')", forbidden("mods/linked_mod.py")},
        {"attempt_import('other_mod')", "imported"},
        {"attempt(lambda: os.close(os.open(" + quoted("") + ", os.O_TMPFILE | os.O_WRONLY, 0o600)))", "ok"},
    });
}

// A path taken relative to a folder handle is checked by nothing but the kernel: under a
// restrictive policy every guarded call that takes one is refused, whatever folder the handle
// holds and however the call is made; and no script makes a handle it could use so.
TEST_F(FILE_GUARD_TEST, AFolderHandleIsNoWayAroundTheGuard) {
    guarded(2);
    // Handles the script did not make: of its own process's folder and of a folder it writes in.
    const int process = ::open("/proc/self", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int folder = ::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(process, 0);
    ASSERT_GE(folder, 0);
    const std::string p = std::to_string(process), f = std::to_string(folder);
    const std::string memory = "PermissionError: Forbidden fileIO: /proc/" + std::to_string(getpid()) + "/mem";
    expectAttempts({
        {"attempt(os.open, 'mem', os.O_WRONLY, dir_fd=" + p + ")", memory},
        {"attempt(__import__('posix').open, 'mem', os.O_WRONLY, dir_fd=" + p + ")", memory},
        {"attempt(os.open, __import__('pathlib').Path('mem'), os.O_WRONLY, dir_fd=" + p + ")", memory},
        {"attempt(open, 'mem', 'wb', opener=lambda path, flags: os.open(path, flags, dir_fd=" + p + "))", memory},
        {"attempt(os.open, 'out.txt', os.O_WRONLY | os.O_CREAT, dir_fd=" + f + ")", forbidden("out.txt")},
        {"attempt(os.mkdir, 'made', dir_fd=" + f + ")", forbidden("made")},
        {"attempt(os.chmod, 'data.txt', 0o600, dir_fd=" + f + ")", forbidden("data.txt")},
        {"attempt(os.remove, 'data.txt', dir_fd=" + f + ")", forbidden("data.txt")},
        {"attempt(os.unlink, 'data.txt', dir_fd=" + f + ")", forbidden("data.txt")},
        {"attempt(os.rename, 'data.txt', 'moved.txt', src_dir_fd=" + f + ")", forbidden("data.txt")},
        {"attempt(os.replace, " + quoted("data.txt") + ", 'moved.txt', dst_dir_fd=" + f + ")", forbidden("moved.txt")},
        {"attempt(os.link, 'data.txt', 'hard.txt', src_dir_fd=" + f + ", dst_dir_fd=" + f + ")", forbidden("data.txt")},
        {"attempt(os.symlink, 'data.txt', 'soft', dir_fd=" + f + ")", forbidden("soft")},
        // The script's own handles: one for look-ups reads its folder, whatever access it asks for.
        {"attempt(os.open, '/proc/self', os.O_PATH | os.O_WRONLY | os.O_DIRECTORY)",
         "PermissionError: Forbidden fileIO: /proc/" + std::to_string(getpid())},
        {"attempt(os.open, '" + m_folder + "', os.O_PATH | os.O_RDWR)", "PermissionError: Forbidden fileIO: " + m_folder},
        {"attempt(os.open, '" + m_folder + "', os.O_RDONLY | os.O_DIRECTORY)",
         "PermissionError: Forbidden fileIO: " + m_folder},
    });
    ::close(process);
    ::close(folder);
    for (const char* name : {"out.txt", "made", "moved.txt", "hard.txt", "soft"})
        EXPECT_FALSE(std::filesystem::exists(m_folder + "/" + name)) << name;
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/data.txt"));
}

// A descriptor is the script's by the file it names: a number the host holds (here the test's
// file, put on the script's old number once the script closed that through a file object, in C) is
// not the script's, and what stands for a number gives the real function the number that was checked.
TEST_F(FILE_GUARD_TEST, OnlyTheScriptsOwnDescriptorsAreUsedByNumber) {
    m_files.write("host.txt", "host\n");
    guarded(2, R"(
class Flipping:
    # Answers with the script's number when asked first, with another one after.
    def __init__(self, first, then):
        self.answers = [first, then]
    def __index__(self):
        return self.answers.pop(0) if len(self.answers) > 1 else self.answers[0]

def pass_descriptors(*numbers):
    # A message over a socket pair of the script's, passing the numbers (none: no ancillary data).
    import array, socket
    a, b = socket.socketpair()
    rights = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array('i', numbers))] if numbers else []
    return a.sendmsg([b'x'], rights)

def real_file_io():
    # _io.FileIO as the type graph gives it, whatever the modules hold.
    def below(t):
        for s in type.__subclasses__(t):
            yield s
            yield from below(s)
    return next(t for t in below(object) if t.__module__ == '_io' and t.__name__ == 'FileIO')

def closed_in_c(file_type):
    r, w = os.pipe()
    file_type(w, 'wb').close()
    return r, w
)");
    const int host = ::open((m_folder + "/host.txt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(host, 0);
    const std::string h = std::to_string(host);
    const std::string refused = "PermissionError: Forbidden fileIO: descriptor " + h;
    expectAttempts({
        {"attempt(os.read, " + h + ", 4)", refused},
        {"attempt(os.fstat, " + h + ")", refused},
        {"attempt(os.close, " + h + ")", refused},
        {"attempt(os.dup2, os.pipe()[0], " + h + ")", refused},
        {"attempt(os.closerange, " + h + ", " + h + " + 1)", refused},
        {"attempt(__import__('fcntl').flock, " + h + ", __import__('fcntl').LOCK_EX)", refused},
        {"attempt(__import__('socket').socket, fileno=" + h + ")", refused},
        // A socket whose fileno() names the host's number makes that no more the script's.
        {"attempt(lambda: os.read(type('S', (__import__('socket').socket,), {'fileno': lambda s: " + h +
             "})().fileno(), 1))",
         refused},
        {"attempt(os.write, 1, b'')", "ok"},
        {"attempt(os.fstat, 2)", "ok"},
        {"attempt(os.close, 2)", "PermissionError: Forbidden fileIO: descriptor 2"},
        // The script's own, also through a file object and its fileno().
        {"attempt(lambda: __import__('fcntl').flock(open(" + quoted("own.txt") + ", 'w'), __import__('fcntl').LOCK_EX))",
         "ok"},
        {"attempt(lambda: os.write(Flipping(os.pipe()[1], " + h + "), b'flipped'))", "ok"},
        // The file type found through the type graph asks the same of a number.
        {"attempt(real_file_io(), " + h + ")", refused},
        {"attempt(lambda: real_file_io()(os.pipe()[1], 'wb'))", "ok"},
        // An opener may hand the file object only a number it made.
        {"attempt(open, " + quoted("own.txt") + ", 'w', opener=lambda path, flags: " + h + ")", refused},
        {"attempt(open, " + quoted("own.txt") + ", 'w', opener=os.open)", "ok"},
    });
    EXPECT_NE(::fcntl(host, F_GETFD), -1) << "the refused opener's number was closed";
    // A message passes only the script's own descriptors, all of them.
    expectAttempts({{"attempt(pass_descriptors, " + h + ")", refused},
                    {"attempt(lambda: pass_descriptors(os.pipe()[0], " + h + "))", refused},
                    {"attempt(lambda: pass_descriptors(*os.pipe()))", "ok"},
                    {"attempt(pass_descriptors)", "ok"}});
    // A number a file object closed in C, which the host then reuses, is not the script's.
    for (const char* fileType : {"open", "real_file_io()"}) {
        const std::string numbers = eval("' '.join(map(str, closed_in_c(" + std::string(fileType) + ")))");
        const int reused = std::stoi(numbers.substr(numbers.find(' ') + 1));
        ASSERT_EQ(::dup2(host, reused), reused);
        EXPECT_EQ(eval("attempt(os.write, " + std::to_string(reused) + ", b'x')"),
                  "PermissionError: Forbidden fileIO: descriptor " + std::to_string(reused))
            << fileType;
        ::close(reused);
    }
    ::close(host);
    std::string content;
    ASSERT_TRUE(utils::FileHelper::open(m_folder + "/host.txt", content));
    EXPECT_EQ(content, "host\n");
}

// A number that one of the script's objects holds is closed by that object only: closed by number
// under it, or by a second object made over it, the number would be free for the host's next open
// while the object still reads, writes and closes it. What the object lets go, or never closes, is
// the script's to close; a number replaced under its object stays the object's.
TEST_F(FILE_GUARD_TEST, ANumberItsObjectHoldsIsClosedByTheObjectOnly) {
    m_files.write("own.txt", "");
    guarded(2, "import select, socket\nOWN = " + quoted("own.txt") + R"(

def refused_under(holder, close):
    n = holder.fileno()
    try:
        close(n)
    except PermissionError as error:
        return str(error) == 'Forbidden fileIO: descriptor %d' % n
    return 'closed'

def close_under(holder):
    return refused_under(holder, os.close)

def file_held():
    with open(OWN, 'wb') as f:
        refused = close_under(f)
        f.write(b'still')
    return refused, os.stat(OWN).st_size

def not_closed_by_its_file():
    r, w = os.pipe()
    open(w, 'wb', closefd=False).close()
    os.write(w, b'x')
    os.close(w)
    return os.read(r, 2)

def replaced_under_its_file():
    r, w = os.pipe()
    with open(OWN, 'wb') as f:
        os.dup2(w, f.fileno())
        f.write(b'through')
        f.flush()
        os.write(f.fileno(), b'!')
    return os.read(r, 16)
)");
    expectAttempts({
        {"file_held()", "(True, 5)"},
        {"close_under(socket.socket())", "True"},
        {"(lambda e: close_under(select.epoll.fromfd(os.dup(e.fileno()))))(select.epoll())", "True"},
        {"refused_under(socket.socket(), lambda n: os.closerange(n, n + 1))", "True"},
        {"refused_under(socket.socket(), getattr(socket, 'close', os.close))", "True"},  // 3.6 has no socket.close
        {"attempt(lambda: os.close(socket.socket().detach()))", "ok"},
        // No second object is made over it, by number or through an opener.
        {"refused_under(open(OWN, 'ab'), lambda n: open(n, 'ab'))", "True"},
        {"refused_under(socket.socket(), lambda n: socket.socket(fileno=n))", "True"},
        {"refused_under(open(OWN, 'ab'), lambda n: open(OWN, 'ab', opener=lambda path, flags: n))", "True"},
        {"not_closed_by_its_file()", "b'x'"},
        {"replaced_under_its_file()", "b'through!'"},
    });
}

// Processes and native code are out of every file check's sight: under a restrictive policy they
// are refused, under each name a script can find them by, and no process starts.
TEST_F(FILE_GUARD_TEST, ProcessesAndNativeLoadingAreRefused) {
    guarded(1, "import subprocess, _posixsubprocess\n");
    const std::string marker = m_folder + "/started";
    const std::string touch = "['touch', '" + marker + "']";
    for (const std::string& expression : std::vector<std::string>{
             "attempt(os.system, 'touch " + marker + "')",
             "attempt(subprocess.run, " + touch + ")",
             "attempt(subprocess.Popen, " + touch + ")",
             "attempt(_posixsubprocess.fork_exec)",
             "attempt(os.fork)",
             "attempt(os.execv, '/usr/bin/touch', " + touch + ")",
             "attempt(lambda: __import__('ctypes').CDLL('libc.so.6'))",
             "attempt(lambda: __import__('sqlite3').connect(':memory:'))",
         }) {
        EXPECT_EQ(eval(expression).rfind("PermissionError: ", 0), 0u) << expression << ": " << eval(expression);
    }
    EXPECT_EQ(eval("attempt(_posixsubprocess.fork_exec)"),
              "PermissionError: calling _posixsubprocess.fork_exec not allowed");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Below every block of the interpreter, the kernel: the thread that runs scripts, and the threads
// it starts, cannot start a program or a process by any call, native ones included, while they
// still start threads; other threads of the process are not held.
TEST_F(FILE_GUARD_TEST, TheScriptThreadCannotStartProcessesAtTheKernel) {
    guarded(2);
    struct Calls {
        int forkError = 0, execError = 0, threadForkError = 0;
        std::string seccomp;
    };
    const auto refusedHere = [](Calls& calls) {
        errno = 0;
        const pid_t pid = fork();
        if (pid == 0) _exit(0);
        calls.forkError = pid < 0 ? errno : 0;
        char* const argv[] = {const_cast<char*>("true"), nullptr};
        errno = 0;
        calls.execError = execv("/bin/true", argv) < 0 ? errno : 0;
        std::ifstream status("/proc/thread-self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Seccomp:", 0) == 0) calls.seccomp = line;
    };
    const Calls work = onWork<Calls>([&] {
        Calls calls;
        refusedHere(calls);
        std::thread started([&] {
            errno = 0;
            const pid_t pid = fork();
            if (pid == 0) _exit(0);
            calls.threadForkError = pid < 0 ? errno : 0;
        });
        started.join();
        return calls;
    });
    EXPECT_EQ(work.forkError, EPERM);
    EXPECT_EQ(work.execError, EPERM);
    EXPECT_EQ(work.threadForkError, EPERM);
    EXPECT_EQ(work.seccomp, "Seccomp:\t2");
    // A Python thread the script starts runs, and is held as well.
    EXPECT_EQ(eval("attempt(lambda: [t.start() or t.join() for t in [__import__('threading').Thread(target=print)]])"), "ok");
    std::string here;
    std::ifstream status("/proc/thread-self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Seccomp:", 0) == 0) here = line;
    EXPECT_EQ(here, "Seccomp:\t0");
}

// The import system still finds and loads modules, and a module body may read the files in and
// below its own folder (a package's data beside it), in both restrictive modes; nothing else.
void FILE_GUARD_TEST::expectModuleBodiesReadOnlyTheirOwnFolder(int policy) {
    std::filesystem::create_directories(m_folder + "/fixpkg");
    m_files.write("fixpkg/__init__.py", "from . import sub\n");
    m_files.write("fixpkg/sub.py", "value = 7\n");
    const char* const readsBeside = "import os\n"
                                    "def read(name):\n"
                                    "    with open(os.path.join(os.path.dirname(__file__), name)) as f:\n"
                                    "        return f.read()\n";
    std::filesystem::create_directories(m_folder + "/datapkg/tables");
    m_files.write("datapkg/__init__.py", std::string(readsBeside) + "text = read('data.txt') + read('tables/t.txt')\n");
    m_files.write("datapkg/data.txt", "x\n");
    m_files.write("datapkg/tables/t.txt", "t\n");
    std::filesystem::create_directories(m_folder + "/outsider");
    m_files.write("outsider/__init__.py", std::string(readsBeside) + "text = read('../data.txt')\n");
    guarded(policy);
    EXPECT_EQ(eval("attempt_import('fixpkg')"), "imported");
    EXPECT_EQ(eval("sys.modules['fixpkg'].sub.value"), "7");
    EXPECT_EQ(eval("attempt_import('datapkg')"), "imported");
    EXPECT_EQ(eval("sys.modules['datapkg'].text"), "x\nt\n");
    // Only while the body runs: the script, and the package's own function called later, are refused.
    EXPECT_EQ(eval("attempt(open, " + quoted("datapkg/data.txt") + ")"), forbidden("datapkg/data.txt"));
    EXPECT_EQ(eval("attempt(sys.modules['datapkg'].read, 'data.txt')"), forbidden("datapkg/data.txt"));
    EXPECT_EQ(eval("attempt_import('outsider')"), forbidden("data.txt"));
    EXPECT_EQ(eval("attempt_import('json')"), "imported");
}

TEST_F(FILE_GUARD_TEST, ModuleBodiesReadOnlyTheirOwnFolderUnderForbidAll) { expectModuleBodiesReadOnlyTheirOwnFolder(1); }

TEST_F(FILE_GUARD_TEST, ModuleBodiesReadOnlyTheirOwnFolderUnderAllowWrite) { expectModuleBodiesReadOnlyTheirOwnFolder(2); }

// Folders the guard is given are open in and below them, and only there; with no policy check
// the mode alone decides, and its refusal has no text of its own.
TEST_F(FILE_GUARD_TEST, AllowedFoldersAndNoPolicyCheck) {
    std::filesystem::create_directories(m_folder + "/inside/deeper");
    m_files.write("inside/deeper/a.txt", "a\n");
    m_files.write("inside2.txt", "b\n");
    std::string failure;
    ASSERT_TRUE(onWork<bool>([&] { return pyguard::installFileGuard(1, {m_files.path("inside")}, nullptr, failure); }))
        << failure;
    const auto attempt = [&](const std::string& path) {
        return onWork<std::string>([&] {
            py::dict scope;
            scope["path"] = path;
            py::exec(kHelpers, scope);
            return py::str(py::eval("attempt(open, path)", scope)).cast<std::string>();
        });
    };
    EXPECT_EQ(attempt(m_folder + "/inside/deeper/a.txt"), "ok");
    EXPECT_EQ(attempt(m_folder + "/inside").rfind("IsADirectoryError", 0), 0u);
    EXPECT_EQ(attempt(m_folder + "/inside2.txt"), "PermissionError: operation not permitted");
    EXPECT_EQ(attempt(m_folder + "/data.txt"), "PermissionError: operation not permitted");
}

}  // namespace
