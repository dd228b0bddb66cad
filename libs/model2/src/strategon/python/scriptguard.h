#pragma once
// The fence around strategy scripts: an import finder at the head of sys.meta_path that checks each
// module before it loads and watches its body run, and wrappers that refuse calls of blocked
// functions. It is a policy layer over the interpreter, not a sandbox: code that reaches the native
// layer or keeps references taken elsewhere is not stopped by it.
//
// Everything here runs with the interpreter lock held. What is installed stays for the life of the
// process; the checks sit in slots that a later installation replaces.
#include <Python.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pyguard {

// The guard's record of one OS thread.
struct ThreadState {
    int hookDepth = 0;          // nesting of the file checks, so the guard skips its own work
    int execDepth = 0;          // module bodies running on this thread through the watched loaders
    int findDepth = 0;          // the finder is asking the interpreter's other finders for a spec
    // Normalised folders of the module bodies running on this thread (of their source and of their
    // cached code), which those bodies may read in and below; for a module the script placed, its
    // two files alone.
    std::vector<std::string> moduleFolders;
    std::string refusal;        // text of the next refusal; set by the checks, consumed by raiseRefusal
    std::string refusedModule;  // the module the import check refused last; taken by whoever purges it
};

ThreadState& threadState();

// Sets PermissionError with the thread's refusal text (then emptied), or "operation not permitted"
// when there is none.
void raiseRefusal();

// The borrowed entry sys.modules[name], or null when it (or sys.modules) is missing; sets no error.
PyObject* lookupModule(const char* name);

// Decides whether a module may load: its full name, its kind ("extension", "builtin", "frozen",
// "namespace" or "python") and its origin. False (or a throw) refuses the import.
using ModuleCheck = std::function<bool(const std::string& name, const std::string& kind, const std::string& origin)>;
// Decides whether a blocked function may run, by its qualified name ("pandas.read_csv").
using CallCheck = std::function<bool(const std::string& qualifiedName)>;
// Module name to the names of its functions that are blocked; kWholeModule as a name refuses the
// module itself. A module is named as its definition names it (posix, _posixsubprocess) or, for a
// module of Python code, as it is imported.
using FunctionBlocks = std::unordered_map<std::string, std::vector<std::string>>;
constexpr const char* kWholeModule = "*";

// Creates the guard's Python types and inserts the finder, once; then stores the check (replacing
// the previous one). False, with the reason in `failure` and no Python error left set, when a type
// or the finder cannot be installed; a later call tries again.
bool installImportGuard(ModuleCheck check, std::string& failure);

// Stores the call check and the block table (each replacing the previous one) and blocks the listed
// functions of the modules already imported; a module made later gets its blocks as it is made (a
// module of Python code once its body has run). A blocked built-in function or type keeps no way
// back to its real entry point: it is blocked in every copy of its module and under every name.
// False, with the reason and no Python error left set, when a block cannot be put in place.
bool setFunctionBlocks(FunctionBlocks blocks, CallCheck check, std::string& failure);

// The kind of a module spec, from its loader's class name, else from its origin.
std::string classifySpec(PyObject* spec);

// str(spec.origin) as UTF-8; empty when it is missing or None.
std::string specOrigin(PyObject* spec);

// What an operation does with a path: reads the file, writes (creates, changes, removes, renames)
// it, both, or lists a folder.
enum class FileUse { Read, Write, ReadWrite, List };

// The use an open mode text ("r", "wb", "r+", ...) or open flags (O_RDONLY, O_WRONLY | O_CREAT,
// ...) declare. Any of '+', 'a', 'w', 'x' writes, and 'r' or '+' (or no writing letter) reads;
// O_WRONLY, O_RDWR, O_APPEND, O_CREAT and O_TRUNC write, and O_RDONLY and O_RDWR read; O_PATH only
// reads, whatever else the flags say.
FileUse useOfMode(const std::string& mode);
FileUse useOfFlags(int flags);
inline bool writesFile(FileUse use) { return use == FileUse::Write || use == FileUse::ReadWrite; }

// Decides whether a guarded access may happen: the normalised path and whether it writes. A read
// and write is asked as a read and as a write; a listing as a read.
using FileCheck = std::function<bool(const std::string& path, bool write)>;

// Puts the file-access guard in place (the interception once; the mode, the allowed folders and
// the check each time, replacing what an earlier call gave). Mode 1 refuses every guarded access,
// mode 2 every read, mode 3 nothing. In modes 1 and 2 no access reaches the memory of a process or
// of the machine, no write reaches the kernel's files or the files the process runs as code, and
// no path is taken relative to a folder handle, whatever the policy check or a grant says; process
// creation and native library loading are refused as well, and the first such call forbids the
// calling thread (the thread that runs scripts) and the threads it starts to create processes, for
// the life of the process. False, with the reason and no Python error left set, when the
// interception cannot be installed.
bool installFileGuard(int mode, std::vector<std::string> folders, FileCheck check, std::string& failure);

// When the guard refuses processes, refuses them on the calling thread too: for a thread of the
// engine's own that takes the interpreter lock, where a finaliser of a script's object may run.
void forbidProcessesOnThisThread();

// Whether the guard lets the access to the path happen; false with PermissionError set. An int is
// a file descriptor and passes; a str or bytes is normalised; anything else is refused.
bool checkPath(PyObject* path, FileUse use);

// The path made absolute with the links of its existing part resolved (the part that does not
// exist is kept as it is), as file-system bytes (UTF-8 for text). `ok` is false, with an empty
// result, for an object that is neither str nor bytes.
std::string normalizePath(PyObject* path, bool& ok);
std::string normalizeFolder(const std::string& folder);

}  // namespace pyguard
