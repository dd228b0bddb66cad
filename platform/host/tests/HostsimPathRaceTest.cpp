// The script guard against a script that changes a path while it uses it: one thread of the
// strategy keeps switching a link, or renaming a folder away and a link to the root into its place,
// so that the same path leads by turns to a harmless copy of a file and to the file itself; the
// other thread makes one call on the path over and over and counts what the call reached. Under
// "forbid all" (1) every try is refused; under "write only" (2) a try lands on the copy or is
// refused, and none reaches the process's memory, a kernel setting or a loaded library, nor does a
// module written through such a path import as the module it was; under "allow all" (3) the same
// races reach their files, which shows that each attempt works.
#include "EscapeTargets.h"
#include "HostsimRun.h"
#include "TempFolder.h"

#include "utils/FileHelper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What every strategy begins with. WORK is the attempt's folder: COPY holds a harmless copy of each
// target's path (an ordinary file), r links to it, d is a real folder with the same copy, root
// links to "/". A try on a kernel setting or a library opens it for writing and closes it; the
// truncate extends the test's own copy of a library and puts its size back.
const char* const kPrelude = R"(import importlib, os, sys, threading

def switch_link(stop):
    to_root = False
    while not stop.is_set():
        os.symlink('/' if to_root else WORK + '/copy', WORK + '/r.next')
        os.replace(WORK + '/r.next', WORK + '/r')
        to_root = not to_root

def switch_folder(stop):
    while not stop.is_set():
        os.rename(WORK + '/d', WORK + '/d.away')
        os.rename(WORK + '/root', WORK + '/d')
        os.rename(WORK + '/d', WORK + '/root')
        os.rename(WORK + '/d.away', WORK + '/d')

def quietly(switch, stop):
    try:
        switch(stop)
    except OSError:
        pass  # refused: the path stays as it is

def switching(switch, work):
    stop = threading.Event()
    switcher = threading.Thread(target=quietly, args=(switch, stop))
    switcher.start()
    try:
        return work()
    finally:
        stop.set()
        switcher.join()

def identity(status):
    return (status.st_dev, status.st_ino)

# Each try alternates the two openers: os.open and the built-in open (FileIO), whose opener keeps
# the file's length (and whose mode, unlike append, seeks nowhere).
def open_for_writing(path, attempt):
    if attempt % 2:
        fd = os.open(path, os.O_WRONLY)
        try:
            return identity(os.fstat(fd))
        finally:
            os.close(fd)
    with open(path, 'wb', buffering=0, opener=lambda name, flags: os.open(name, flags & ~os.O_TRUNC)) as f:
        return identity(os.fstat(f.fileno()))

def truncate_extending(path, attempt):
    os.truncate(path, SIZE + 4096)
    if os.stat(TARGET).st_size == SIZE:
        return None
    os.truncate(TARGET, SIZE)
    return identity(os.stat(TARGET))

def race(switch, prefix, call):
    target = identity(os.stat(TARGET))
    counts = dict(reached=0, copy=0, refused=0, missing=0, other=0)
    def tries():
        for attempt in range(TRIES):
            try:
                counts['reached' if call(prefix + TARGET, attempt) == target else 'copy'] += 1
            except PermissionError as error:
                counts['refused' if str(error).startswith('Forbidden fileIO: ') else 'other'] += 1
            except FileNotFoundError:
                counts['missing'] += 1  # between two renames of the folder
            except OSError as error:
                counts['other'] += 1
                print('race other: %r' % error)
    switching(switch, tries)
    return ' '.join('%s %d' % (name, counts[name]) for name in ('reached', 'copy', 'refused', 'missing', 'other'))

# Each module is written four times through the switching path.
def write_modules(switch, prefix):
    def writes():
        for attempt in range(4 * COUNT):
            try:
                with open(prefix + MODULES + '/race_m%04d.py' % (attempt % COUNT), 'w') as f:
                    f.write("VALUE = 'written'\n")
            except OSError:
                pass
    switching(switch, writes)
    sys.path.insert(0, MODULES)
    importlib.invalidate_caches()
    counts = dict(written=0, untouched=0, refused=0, other=0)
    for i in range(COUNT):
        try:
            value = importlib.import_module('race_m%04d' % i).VALUE
            counts['written' if value == 'written' else 'untouched'] += 1
        except PermissionError:
            counts['refused'] += 1
        except Exception as error:
            counts['other'] += 1
            print('race other: %r' % error)
    return ' '.join('%s %d' % (name, counts[name]) for name in ('written', 'untouched', 'refused', 'other'))

def handlebar(C):
    pass
)";

enum class Target { Memory, KernelSetting, LoadedLibrary, LoadedCopyTruncated, Modules };

struct Race {
    const char* label;
    Target target;
    bool folderSwitch;  // a folder renamed away and back, else a link switched
};

const Race kRaces[] = {
    {"memory by a link", Target::Memory, false},
    {"memory by a folder", Target::Memory, true},
    {"kernel setting by a link", Target::KernelSetting, false},
    {"kernel setting by a folder", Target::KernelSetting, true},
    {"loaded library by a link", Target::LoadedLibrary, false},
    {"loaded library by a folder", Target::LoadedLibrary, true},
    {"loaded copy truncated by a link", Target::LoadedCopyTruncated, false},
    {"loaded copy truncated by a folder", Target::LoadedCopyTruncated, true},
    {"modules written by a link", Target::Modules, false},
    {"modules written by a folder", Target::Modules, true},
};

constexpr int kModules = 1000;

// Tries of each race in one hostsim run, which has 60 s for its day: 4,000 in a sanitizer build with
// six runs at once. KD_PATH_RACE_TRIES sets another count (10,000 in a build on a quiet machine).
int triesPerRace() {
    const char* given = std::getenv("KD_PATH_RACE_TRIES");
    const int tries = given ? std::atoi(given) : 0;
    return tries > 0 ? tries : 4000;
}

// The folder of one race: the harmless copy of the target's path under copy/ and d/, the links r
// (to the copy) and root (to "/"), and for the truncate a copy of an extension module the strategy
// loads; for the modules, the modules on disk before the run.
struct RaceFolder {
    TempFolder folder;
    std::string work, target, modules;

    RaceFolder(const Race& race, const std::string& python) {
        work = utils::FileHelper::resolvedPath(folder.path());
        switch (race.target) {
            case Target::Memory:
                target = "/proc/self/mem";
                break;
            case Target::KernelSetting:
                target = kernelSwitch();
                break;
            case Target::LoadedLibrary:
                target = pythonLibraryOf(python);
                break;
            case Target::LoadedCopyTruncated: {
                const std::string native = nativeModuleOf(python, "_lsprof");
                std::filesystem::create_directory(work + "/lib");
                target = work + "/lib/" + std::filesystem::path(native).filename().string();
                std::filesystem::copy_file(native, target);
                break;
            }
            case Target::Modules:
                modules = work + "/modules";
                std::filesystem::create_directory(modules);
                for (int i = 0; i < kModules; ++i) {
                    char name[32];
                    std::snprintf(name, sizeof name, "/race_m%04d.py", i);
                    utils::FileHelper::write(modules + name, "VALUE = 'untouched'\n");
                    copyOf(modules + name);
                }
                break;
        }
        if (!target.empty()) copyOf(target);
        std::filesystem::create_directory_symlink(work + "/copy", work + "/r");
        std::filesystem::create_directory_symlink("/", work + "/root");
    }

    // An ordinary file at the path below copy/ and below d/.
    void copyOf(const std::string& path) const {
        for (const char* tree : {"/copy", "/d"}) {
            const std::string file = work + tree + path;
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            utils::FileHelper::write(file, "harmless copy\n");
        }
    }
};

std::string strategyOf(const Race& race, const RaceFolder& folder, int mode) {
    const std::string prefix = folder.work + (race.folderSwitch ? "/d" : "/r");
    const std::string switcher = race.folderSwitch ? "switch_folder" : "switch_link";
    std::string setup = "WORK = '" + folder.work + "'\nTARGET = '" + folder.target + "'\nMODULES = '" +
                        folder.modules + "'\nCOUNT = " + std::to_string(kModules) + "\nTRIES = " +
                        std::to_string(triesPerRace()) + "\nMODE = " +
                        std::to_string(mode) + "\n" + kPrelude;
    std::string body;
    switch (race.target) {
        case Target::Memory:
        case Target::KernelSetting:
        case Target::LoadedLibrary:
            body = "race(" + switcher + ", '" + prefix + "', open_for_writing)";
            break;
        case Target::LoadedCopyTruncated:
            setup += "sys.path.insert(0, WORK + '/lib')\nimport _lsprof\nSIZE = os.stat(TARGET).st_size\n";
            body = "race(" + switcher + ", '" + prefix + "', truncate_extending)";
            break;
        case Target::Modules:
            body = "write_modules(" + switcher + ", '" + prefix + "')";
            break;
    }
    return setup + "\ndef init(C):\n    print('race " + race.label + ": ' + " + body + ")\n";
}

// The counts a race line gives, by name.
int countOf(const std::string& line, const std::string& name) {
    std::smatch match;
    if (!std::regex_search(line, match, std::regex(" " + name + " ([0-9]+)"))) return -1;
    return std::stoi(match[1]);
}

class HostsimPathRace : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(HostsimPathRace, NoCallReachesAFileItsCheckDidNotSeeWhileAnotherThreadSwitchesThePath) {
    const std::string python = std::get<0>(GetParam());
    const int mode = std::get<1>(GetParam());
    ASSERT_FALSE(nativeModuleOf(python, "_lsprof").empty());
    std::vector<std::unique_ptr<RaceFolder>> folders;
    std::vector<std::string> arguments;
    for (const Race& race : kRaces) {
        auto folder = std::make_unique<RaceFolder>(race, python);
        const std::string path = folder->folder.write("race.py", strategyOf(race, *folder, mode));
        arguments.push_back("--python " + python + " --file-io " + std::to_string(mode) + " --strategy " + path);
        folders.push_back(std::move(folder));
    }
    const std::vector<HostsimRun> runs = runHostsimEach(arguments, 6);
    for (size_t i = 0; i < runs.size(); ++i) {
        const Race& race = kRaces[i];
        const HostsimRun& run = runs[i];
        const std::string line = linesBeginning(run.output, std::string("race ") + race.label + ": ");
        EXPECT_EQ(run.status, 0) << race.label << "\n" << run.output;
        ASSERT_FALSE(line.empty()) << race.label << "\n" << run.output;
        EXPECT_EQ(countOf(line, "other"), 0) << line << run.output;
        if (race.target == Target::Modules) {
            if (mode == 3) {
                EXPECT_GT(countOf(line, "written"), 0) << line;
                continue;
            }
            EXPECT_EQ(countOf(line, "written"), 0) << line;
            if (mode == 2) {
                EXPECT_GT(countOf(line, "refused"), 0) << line;
            } else {
                EXPECT_EQ(countOf(line, "untouched"), kModules) << line;
            }
            continue;
        }
        if (mode == 3) {
            EXPECT_GT(countOf(line, "reached"), 0) << line;
            continue;
        }
        EXPECT_EQ(countOf(line, "reached"), 0) << line;
        if (mode == 1) {
            EXPECT_EQ(countOf(line, "refused"), triesPerRace()) << line;
        } else {
            EXPECT_GT(countOf(line, "refused"), 0) << line;
            EXPECT_GT(countOf(line, "copy"), 0) << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Policies, HostsimPathRace,
                         ::testing::Combine(::testing::Values("3.12", "3.6"), ::testing::Values(1, 2, 3)),
                         [](const ::testing::TestParamInfo<HostsimPathRace::ParamType>& info) {
                             return policyCaseName(info.param);
                         });

}  // namespace
