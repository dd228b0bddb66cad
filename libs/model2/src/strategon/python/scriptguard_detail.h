#pragma once
// What the parts of the script guard share among themselves; nothing outside the guard uses it.
#include <Python.h>

#include "python/scriptguard.h"

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace pyguard {
namespace detail {

// A file as the system knows it, whatever names it: its device and inode.
using FileIdentity = std::pair<dev_t, ino_t>;
inline FileIdentity fileIdentity(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// Creates a heap type from its spec, or returns null with the Python error set.
PyTypeObject* createType(PyType_Spec& spec);

// tp_new of the guard's types that only the guard itself may make: their instances hold objects
// that only the guard fills in.
PyObject* refuseInstantiation(PyTypeObject* type, PyObject* args, PyObject* kwargs);

// The UTF-8 text of a str, or empty (error cleared) for anything else.
std::string utf8Of(PyObject* text);

// The pending Python error as "Type: message", cleared; empty when none is pending.
std::string takePythonError();

// Whether the normalised path is the folder or lies below it.
bool inFolder(const std::string& path, const std::string& folder);

// The file-system bytes of a str or bytes path; false (no error left set) for anything else.
bool pathText(PyObject* path, std::string& text);

// The path made absolute with the links of its existing part resolved, and whether all of it
// exists; then `status` is its file's.
std::string normalizeText(const std::string& path, bool& exists);
std::string normalizeText(const std::string& path, bool& exists, struct stat& status);

// Puts the blocks of the table's entry `name` on that module object: a built-in function or type
// is blocked where the interpreter keeps its C entry point (blockNative), any other callable is
// replaced in the module's namespace by a wrapper. False, with the Python error set, when a block
// cannot be put in place.
bool applyBlocks(PyObject* module, const std::string& name);

// Applies the blocks to the module that has just been executed under `moduleName`, if the table
// names it. False, with the Python error set, when a block cannot be put in place.
bool wrapIfBlocked(const std::string& moduleName);

// Whether the table blocks module.function and the call check refuses the call now (the refusal
// text is then in the thread's record); a function the table no longer names is let through.
bool callRefused(const std::string& module, const std::string& function);

// Whether the table refuses the whole module (kWholeModule) and the call check refuses it now.
bool moduleRefused(const std::string& module);

// Blocks a built-in function or a type of the interpreter or an extension where its C entry point
// is kept: the method definition the function was made from, the type's constructor slot. Every
// object made from that definition is blocked alike, under any name and in any copy of its module,
// and nothing reachable from Python leads to the real entry point. Idempotent. False, with the
// Python error set, for an object that is neither, or when no more entry points can be blocked.
bool blockNative(PyObject* item, const std::string& module, const std::string& function);

// Watches the interpreter's module makers (_imp.create_builtin, create_dynamic, exec_builtin,
// exec_dynamic) the same way: a module the table refuses, or native code the script placed, is not
// made; every module made gets its blocks before its maker returns it. Once per process.
bool watchModuleMakers(std::string& failure);

// Watches the path calls the same way, for the build whose checks run in audit events raised
// inside the calls: posix's path operations and _io.FileIO's initialiser run under the
// guarded-call lock, and posix.open and FileIO judge the descriptor they opened
// (openedAsChecked). posix.open's open event does not carry the call's folder handle: under the
// restrictive modes a call with one is refused (refuseHandleRelative). Once per process.
bool watchPathCalls(std::string& failure);

// Refuses the creation of processes on the calling thread and on the threads it starts from now
// on, at the kernel: no Python object or native call can undo it. Once per process; false with the
// reason when the kernel refuses the filter.
bool forbidProcessCreation(std::string& failure);

// The descriptors a script owns (see scriptguard_descriptors.cpp). What a call does with a
// descriptor it takes: reads or writes through it, asks for its status (all three allowed on the
// standard ones as well), changes, duplicates or closes it (only the script's own); a value is a
// parameter that names no descriptor but tells what the call makes.
enum class DescriptorUse { Read, Write, Status, Change, Value };
// What a successful call made that the script owns from then on, or what it closed; Standard: it
// replaces the standard descriptors, which is always refused; Rights: it passes the descriptors
// its ancillary data names to another socket's owner; FileObject: the file object it made holds
// its descriptor; Released: an object gave its number up; LetGo: an object was closed, and its
// number with it (or left open, closefd false).
enum class Made {
    Nothing, Number, Numbers, Objects, Object, Self, FileObject, Released, LetGo, FirstItem, Duplicate, Closed,
    ClosedRange, Replaced, Standard, Rights
};
struct DescriptorParameter {
    Py_ssize_t position;  // -1 for none
    const char* keyword;  // the name it may be given by, or null
    DescriptorUse use;
};
// A function that takes or makes descriptors: its module (as its definition names it) and its
// name there ("type.method", "type.__new__" and "type.__init__" for a type's), its descriptor
// parameters and what it makes. pathOrDescriptor: the first parameter may be a path instead.
struct DescriptorFunction {
    const char* module;
    const char* function;
    DescriptorParameter parameters[2];
    Made made;
    bool pathOrDescriptor = false;
};
const DescriptorFunction* descriptorFunctions(size_t& count);

// A real entry point, called in its convention: fast calls (with keyword names or without), a
// function of one argument or of none; or one that takes a tuple (and a dictionary of keywords), a
// type's constructor or initialiser (whose int result reads as None, or null for -1).
struct VectorCall {
    enum Kind { Fast, FastKeywords, One, NoArguments, DefiningClass } kind;
    void* original;
    PyTypeObject* definingClass = nullptr;  // for a method given the class that defines it
    PyObject* operator()(PyObject* self, PyObject* const* args, Py_ssize_t count, PyObject* names) const {
        switch (kind) {
            case DefiningClass:
                return reinterpret_cast<PyObject* (*)(PyObject*, PyTypeObject*, PyObject* const*, size_t, PyObject*)>(
                    original)(self, definingClass, args, static_cast<size_t>(count), names);
            case Fast:
                return reinterpret_cast<PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t)>(original)(self, args, count);
            case FastKeywords:
                return reinterpret_cast<PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)>(original)(
                    self, args, count, names);
            case One:
                return reinterpret_cast<PyObject* (*)(PyObject*, PyObject*)>(original)(self, args[0]);
            case NoArguments:
                return reinterpret_cast<PyObject* (*)(PyObject*, PyObject*)>(original)(self, nullptr);
        }
        return nullptr;
    }
};
struct TupleCall {
    enum Kind { Arguments, Keywords, Constructor, Initializer } kind;
    void* original;
    PyObject* operator()(PyObject* self, PyObject* args, PyObject* kwargs) const {
        switch (kind) {
            case Arguments:
                return reinterpret_cast<PyObject* (*)(PyObject*, PyObject*)>(original)(self, args);
            case Keywords:
                return reinterpret_cast<PyObject* (*)(PyObject*, PyObject*, PyObject*)>(original)(self, args, kwargs);
            case Constructor:
                return reinterpret_cast<PyObject* (*)(PyTypeObject*, PyObject*, PyObject*)>(original)(
                    reinterpret_cast<PyTypeObject*>(self), args, kwargs);
            case Initializer:
                if (reinterpret_cast<int (*)(PyObject*, PyObject*, PyObject*)>(original)(self, args, kwargs) != 0)
                    return nullptr;
                Py_RETURN_NONE;
        }
        return nullptr;
    }
};
// Calls the real function of a descriptor function when the guard lets its descriptors through,
// with the numbers it checked; notes what the call made. Null with PermissionError "Forbidden
// fileIO: descriptor N" for a descriptor the script may not use so.
PyObject* callVectorWithDescriptors(const DescriptorFunction& function, const VectorCall& real, PyObject* self,
                                    PyObject* const* args, Py_ssize_t count, PyObject* names);
PyObject* callTupleWithDescriptors(const DescriptorFunction& function, const TupleCall& real, PyObject* self,
                                   PyObject* args, PyObject* kwargs);
// Notes the descriptor as the script's: one that only the watched calls close, or one that an
// object of the script's holds, by the file it names (its status, from a guarded open that
// succeeded).
void noteDescriptor(int descriptor);
void noteDescriptorHeldByObject(int descriptor, const struct stat& status);
// Whether the descriptor is one the script's calls made and no object holds (what an opener= must
// give a file object).
bool madeByCalls(int descriptor);
// Whether an object may be made over the descriptor: the script's, and held by none of its
// objects; false with PermissionError set.
bool descriptorMayBeTakenOver(int descriptor);
// The file object holds the descriptor it got. One its opener= gave must be madeByCalls: else the
// object lets it go, closing nothing, and false is returned with PermissionError set.
bool takeFileObjectNumber(PyObject* file, bool fromOpener);
// Keeps _io.FileIO's own closefd, which tells whether a file object closes its descriptor; false
// with the reason.
bool keepFileObjectFlags(std::string& failure);
// Empties the record, for a guard put in place anew.
void forgetDescriptors();
// Whether the script may use the descriptor so; false with PermissionError set.
bool descriptorAllowed(int descriptor, DescriptorUse use);
void refuseDescriptor(long descriptor);
// Stands in front of every descriptor function of the modules loaded now (importing those the
// table names), and of a module just made. False with the reason or the Python error set.
bool watchDescriptorUsers(std::string& failure);
bool watchDescriptorUsersOf(PyObject* module, const std::string& name);

// Installs this build's interception of file access (the audit hook, or the forwarders of the
// file functions); false with the reason and no Python error left set.
bool installFileInterception(std::string& failure);
// What a module's attribute is under the interception: the real function or type a forwarder
// stands for, else the item itself (borrowed).
PyObject* unforwarded(PyObject* item);

// Keeps the interpreter's own file loaders as they are now, for LoaderReadScope (once).
void keepInterpreterLoaders();

// Whether the file-access guard is on, and its mode.
bool fileGuardOn();
int fileGuardMode();

// A path as the guard checked it: normalised, and whether its file existed then, and its status.
struct CheckedPath {
    std::string path;
    bool exists = false;
    struct stat status {};
};

// checkPath, giving the checked path back.
bool checkAccess(PyObject* path, FileUse use, CheckedPath* checked);

// Whether the policy lets the script read the normalised path; false with the refusal text in the
// thread's record.
bool readAllowed(const std::string& path);

// Raises the refusal the policy gives a read of the normalised path: for what is refused whatever
// the policy says of it.
void refuseAsRead(const std::string& path);

// Whether the use of the checked path reaches what no restrictive mode lets a script reach (see
// scriptguard_systemfiles.cpp): the memory of a process or of the machine, for any use; for
// writing, the kernel's interface files and the files the process runs as code. With a
// descriptor, the file system is asked of the open file rather than of the path.
bool systemFileRefused(const CheckedPath& checked, FileUse use, int descriptor = -1);

// While it lives, no other thread of the interpreter passes a guarded path operation, so the check
// of a path and the call that uses it see the same names: a link or a folder on the path cannot be
// switched in between by another thread of the script (see scriptguard_serialcalls.cpp). Taken
// only while the guard is on; recursive; waits with the interpreter lock released.
class GuardedCallScope {
public:
    explicit GuardedCallScope(bool wanted = true);
    ~GuardedCallScope();
    GuardedCallScope(const GuardedCallScope&) = delete;
    GuardedCallScope& operator=(const GuardedCallScope&) = delete;

private:
    bool m_held = false;
};
// Whether the calling thread is inside a guarded call.
bool insideGuardedCall();

// The open the file check let through last on this thread, kept for the call that raised the
// check: that call judges the descriptor it got (openedAsChecked). `made` is false when no path
// was checked (a descriptor given, the guard off).
struct OpenCheck {
    bool made = false;
    CheckedPath checked;
    FileUse use = FileUse::Read;
};
OpenCheck& pendingOpenCheck();

// Whether the descriptor an open returned is the file the check saw and a file the rules let the
// script open so: the same identity when the file existed, and no memory, kernel file or running
// code (systemFileRefused, asked of the descriptor). A descriptor opened for writing is recorded as
// written by the script, whichever path reached it (notePlacedIdentity). False with PermissionError
// "Forbidden fileIO: <path>" set; the caller closes the descriptor. One that passes is noted as
// the script's, held by a file object when the opener is one.
bool openedAsChecked(int descriptor, const OpenCheck& open, bool fileObject);

// Refuses a guarded call that names its path relative to a folder handle (dir_fd): the guard
// checks paths as the working folder resolves them and would check another file than the call
// opens. The refusal names the path as the handle resolves it. Raises PermissionError.
void refuseHandleRelative(PyObject* path, PyObject* handle);

// Records a normalised path the script is about to create or change (see scriptguard_placed.cpp).
void notePlaced(const std::string& path);
// Empties the record, for a guard put in place anew.
void forgetPlaced();
// Records the file a descriptor the script opened for writing names (device and inode).
void notePlacedIdentity(const struct stat& status);
// Whether the script created or changed the file (a str or bytes path), or a folder on its way,
// while the guard watched: under any form the guard may have seen it in (placementForms), or as
// the file itself, whichever path the script wrote it by.
bool placedByScript(PyObject* file);
// The same for a normalised path, under that form and the forms of its folders.
bool placedPath(const std::string& path);

// What a guarded write the guard let through does to the content of its files (see
// scriptguard_owncontent.cpp): an open for writing creates the file when it did not exist; a move
// (rename, replace) takes the source's content to the target; a link gives the target the source's
// content as well; a removal ends a file.
enum class Effect { None, Open, Move, Link, Remove };
void noteEffect(Effect effect, const CheckedPath& first, const CheckedPath& second);
// Settles what the noted effects did once they are done (called before every guarded operation).
void settleEffects();
// Whether the file at the normalised path holds what the script wrote itself in this run: a file
// it created, or renamed or linked from such a file, and still that same file.
bool ownContent(const std::string& path);
// Empties the record of the script's own files, for a guard put in place anew.
void forgetOwnContent();

// The normalised forms of the path and of each folder on its way, as the guard saw them when they
// were made: each leading part of the absolute path with its folder's links resolved and its own
// name kept, and with its own links resolved too; then the folders of the fully resolved path.
// Empty for an object that is neither str nor bytes.
std::vector<std::string> placementForms(PyObject* path);

// While it lives, the module's body (and the loader running it) may read the files in and below the
// folder of the module's source: its own code, and the data files a package keeps beside it, but
// not a file there that the script placed from content it did not write. Only a module that one of
// the interpreter's own file loaders loads from the source or bytecode file it found gets the grant;
// a spec made up by other code gets none. A module the script placed (placedByScript) gets its
// source file alone, and only when it holds what the script wrote itself (ownContent); its body
// runs without the grants of the module bodies that import it. Nothing else is exempt from the
// file-access guard.
class LoaderReadScope {
public:
    LoaderReadScope(PyObject* module, PyObject* loader);
    ~LoaderReadScope();
    LoaderReadScope(const LoaderReadScope&) = delete;
    LoaderReadScope& operator=(const LoaderReadScope&) = delete;

private:
    size_t m_added = 0;
    bool m_placed = false;
    std::vector<std::string> m_outerFolders;  // the importers' grants, put back when a placed body ends
};

}  // namespace detail
}  // namespace pyguard
