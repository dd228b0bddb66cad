// hostsim run as a process. The cases run in the runtime bin folder, hostsim's own, and name the
// runtime tree's files as hostsim sees them.
#include "utils/FileHelper.h"
#include "utils/StringHelper.h"

#include "HostsimRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string logFile() {
    std::string text;
    utils::FileHelper::open("../logs/terminal.log", text);
    return text;
}

bool contains(const std::string& text, const std::string& fragment) { return text.find(fragment) != std::string::npos; }

// The console carries hostsim's lines, the strategy's output (bar times with their UTC+8 date and
// time) and log lines from WARN up; the engine's INFO lines go to the log file, and to the console
// as well with --verbose.
TEST(Hostsim, InfoLinesReachTheConsoleOnlyWhenVerbose) {
    const struct {
        const char* arguments;
        bool infoOnConsole;
    } cases[] = {{"", false}, {"--verbose", true}};
    for (const auto& c : cases) {
        const size_t logged = logFile().size();
        const HostsimRun run = runHostsim(c.arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(contains(run.output, "hostsim: running ")) << run.output;
        EXPECT_TRUE(contains(run.output, "\nloaded libjobcore.so\n")) << run.output;
        EXPECT_TRUE(contains(run.output, "\nloaded liblotsizer.so\n")) << run.output;
        EXPECT_TRUE(contains(run.output, "\nbar 0 time 1735747200000 close 8.40\n")) << run.output;
        EXPECT_TRUE(contains(run.output,
                             "instant result of hostsim_1: bar time 1765382400000 (20251211 00:00:00), data type 1"))
            << run.output;
        EXPECT_EQ(contains(run.output, " INFO "), c.infoOnConsole) << c.arguments << "\n" << run.output;
        const std::string added = logFile().substr(logged);
        EXPECT_TRUE(contains(added, " INFO ")) << c.arguments;
        EXPECT_TRUE(contains(added, "Strategon construct, reqid = hostsim_1")) << c.arguments;
    }
}

// A strategy that cannot be loaded or initialised ends hostsim with its reason and status 1, not
// with the run limit's message after it has passed.
TEST(Hostsim, StrategyThatFailsToLoadEndsTheRun) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path("folder.py"));
    const auto unreadable = [&](const char* name) {
        return "hostsim: cannot read the strategy file " + utils::FileHelper::resolvedPath(folder.path(name)) + "\n";
    };
    const struct {
        const char* name;
        std::optional<std::string> script;
        std::string message;
    } cases[] = {
        {"syntax.py", "def init(C)\n    pass\n", "hostsim: the strategy failed before its first bar: SyntaxError: "},
        {"init.py", "def init(C):\n    1 / 0\n\ndef handlebar(C):\n    pass\n",
         "hostsim: the strategy failed before its first bar: ZeroDivisionError: division by zero"},
        {"run_time.py", "def f(C):\n    pass\n\ndef init(C):\n    C.run_time('f', '1nSecond', '2024', 'SH')\n",
         "hostsim: the strategy failed before its first bar: f: start time '2024' has fewer than 12 digits"},
        {"missing.py", std::nullopt, unreadable("missing.py")},
        {"folder.py", std::nullopt, unreadable("folder.py")},
    };
    for (const char* python : {"3.12", "3.6"}) {
        for (const auto& c : cases) {
            const std::string path = c.script ? folder.write(c.name, *c.script) : folder.path(c.name);
            const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy " + path);
            EXPECT_EQ(run.status, 1) << python << " " << c.name << "\n" << run.output;
            EXPECT_TRUE(contains(run.output, c.message)) << python << " " << c.name << "\n" << run.output;
            EXPECT_FALSE(contains(run.output, "did not reach the last bar")) << python << " " << c.name;
            if (std::string(c.name) == "run_time.py")
                EXPECT_TRUE(contains(run.output, "message 23: f: start time '2024' has fewer than 12 digits\n"))
                    << python << "\n" << run.output;
        }
    }
}

// The engine is loaded as a plug-in: the standard library's extension modules and the codecs of a
// coding comment load in either build, and both builds print the same.
TEST(Hostsim, ExtensionModulesAndGbkScriptsRunInBothBuilds) {
    TempFolder folder;
    const std::string extensions = folder.write(
        "extensions.py",
        "import datetime, math, zlib\n\n"
        "def init(C):\n"
        "    print('extensions: %s %s %d' % (math.sqrt(16.0), datetime.date(2024, 1, 2).isoformat(), zlib.crc32(b'bar')))\n\n"
        "def handlebar(C):\n    pass\n");
    // "中文" in GBK bytes.
    const std::string gbk = folder.write("gbk.py",
                                         "# coding: gbk\ntext = '\xD6\xD0\xCE\xC4'\n\n"
                                         "def init(C):\n    print('gbk: %s %d' % (text, len(text)))\n\n"
                                         "def handlebar(C):\n    pass\n");
    const std::string expected = "extensions: 4.0 2024-01-02 1996459178\n";
    const std::string expectedGbk = "gbk: \xE4\xB8\xAD\xE6\x96\x87 2\n";
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy " + extensions);
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "extensions: "), expected) << python << "\n" << run.output;
        const HostsimRun gbkRun = runHostsim(std::string("--python ") + python + " --strategy " + gbk);
        EXPECT_EQ(gbkRun.status, 0) << python << "\n" << gbkRun.output;
        EXPECT_EQ(linesBeginning(gbkRun.output, "gbk: "), expectedGbk) << python << "\n" << gbkRun.output;
    }
}

size_t occurrences(const std::string& text, const std::string& fragment) {
    size_t count = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
    return count;
}

// The sample strategy's day timer prints every second and its scheduled run twice, both until the
// strategy's stop and never after it; its trade callbacks print what the paper broker pushes for
// its two orders (the buy reported, then filled at the last close 9.93 below its limit, with its
// deal and position; the sell beyond the position refused), a later bar lists the orders and the
// deal, and its stop leaves no subscription at the trade commander.
TEST(Hostsim, SampleTimersAndTradePushesPrintUntilTheStop) {
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python);
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        const size_t stop = run.output.find("sample strategy: stop\n");
        ASSERT_NE(stop, std::string::npos) << python << "\n" << run.output;
        const std::string before = run.output.substr(0, stop), after = run.output.substr(stop);
        EXPECT_GE(occurrences(before, "sample strategy: day timer\n"), 1u) << python << "\n" << run.output;
        EXPECT_EQ(occurrences(before, "sample strategy: scheduled run\n"), 2u) << python << "\n" << run.output;
        EXPECT_EQ(occurrences(after, "sample strategy: day timer"), 0u) << python << "\n" << run.output;
        EXPECT_EQ(occurrences(after, "sample strategy: scheduled run"), 0u) << python << "\n" << run.output;
        for (const char* line : {"sample strategy: order 1 of 600000.SH status 50\n",
                                 "sample strategy: order 1 of 600000.SH status 56\n",
                                 "sample strategy: deal 1 of order 1\n", "sample strategy: position 600000.SH volume 5100\n",
                                 "sample strategy: order  of 600000.SH status 57\n",
                                 "sample strategy: order error: not enough position (SH600000 op 24)\n",
                                 "sample strategy: order 2 of 600000.SH status 50\n",
                                 "sample strategy: listed order 1 status 56\n", "sample strategy: listed order  status 57\n",
                                 "sample strategy: listed order 2 status 50\n", "sample strategy: listed deal 1 of order 1\n"})
            EXPECT_EQ(occurrences(before, line), 1u) << python << " " << line << "\n" << run.output;
        // The listing comes in this order; hostsim's own lines of other threads may fall between.
        const size_t listed[] = {before.find("listed order 1 status 56"), before.find("listed order  status 57"),
                                 before.find("listed order 2 status 50"), before.find("listed deal 1 of order 1")};
        EXPECT_TRUE(std::is_sorted(std::begin(listed), std::end(listed))) << python << "\n" << run.output;
        EXPECT_LT(before.find("order 1 of 600000.SH status 50"), before.find("order 1 of 600000.SH status 56"))
            << python;
        EXPECT_NE(after.find("hostsim: the trade commander saw 1 order-error unsubscription(s) (hostsim_1) and holds 0 "
                             "live subscription(s)\n"),
                  std::string::npos)
            << python << "\n" << run.output;
    }
}

// The sample strategy's orders of its last history bar (bar 244 of 250) are queued there and go out
// when the first realtime bar runs: the trade commander prints the call, with the code converted
// for the host, before the trading record of the order comes back as sent.
TEST(Hostsim, SampleOrderOfTheLastHistoryBarReachesTheCommanderAtTheNextBar) {
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python);
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        const size_t ordered = run.output.find("sample strategy: order at bar 244\n");
        const size_t call = run.output.find("hostsim: trade commander: passOrder passorder account 'sample_account' "
                                            "code SH600000 op 23 type 1101 price 10.030000 volume 100.000000");
        const size_t nextBar = run.output.find("\nbar 245 time ");
        const size_t record = run.output.find("trading record of hostsim_1: 600000.SH op 23 price 10.030000 volume "
                                              "100.000000 sent 1\n");
        ASSERT_NE(ordered, std::string::npos) << python << "\n" << run.output;
        ASSERT_NE(call, std::string::npos) << python << "\n" << run.output;
        ASSERT_NE(record, std::string::npos) << python << "\n" << run.output;
        EXPECT_LT(ordered, call) << python;
        EXPECT_LT(call, record) << python;
        EXPECT_LT(call, nextBar) << python << ": the queue is sent before the next bar's handlebar";
        // The refused sell goes out with it, after it in key order, and then the algorithmic buy
        // with its parameter text, accepted to work on.
        EXPECT_EQ(occurrences(run.output, "hostsim: trade commander: "), 3u) << python << "\n" << run.output;
        const size_t algo = run.output.find("hostsim: trade commander: passOrder algo_passorder account "
                                            "'sample_account' code SH600000 op 23 type 1101 price 10.030000 volume "
                                            "200.000000 strategy 'sample_&&&_algo1_&&&_sample' extra id -1");
        ASSERT_NE(algo, std::string::npos) << python << "\n" << run.output;
        EXPECT_NE(run.output.find(" text 'm_ePriceType:11,m_nSingleNumMin:100,' on python_work_thread, counter: "
                                  "accepted as 2\n",
                                  algo),
                  std::string::npos)
            << python << "\n" << run.output;
        EXPECT_NE(run.output.find("trading record of hostsim_1: 600000.SH op 23 price 10.030000 volume 200.000000 "
                                  "sent 1\n",
                                  algo),
                  std::string::npos)
            << python << "\n" << run.output;
        EXPECT_NE(run.output.find(" on python_work_thread, counter: accepted as 1\n", call), std::string::npos)
            << python << "\n" << run.output;
        EXPECT_NE(run.output.find("code SH600000 op 24 type 1101 price 10.030000 volume 1000000.000000", call),
                  std::string::npos)
            << python << "\n" << run.output;
        EXPECT_NE(run.output.find(" on python_work_thread, counter: refused: not enough position\n", call),
                  std::string::npos)
            << python << "\n" << run.output;
    }
}

// The host's file-I/O policy reaches the engine's guard: a strategy beside a fixture "pandas"
// package cannot call its read_csv unless the policy allows everything.
TEST(Hostsim, FileIOPolicyBlocksReadCsv) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path("pandas"));
    folder.write("pandas/__init__.py", "def read_csv(path):\n    return 'rows of ' + path\n");
    const std::string script = folder.write("readcsv.py",
                                            "import pandas\n\n"
                                            "def init(C):\n"
                                            "    try:\n"
                                            "        print('read_csv: %s' % pandas.read_csv('quotes.csv'))\n"
                                            "    except PermissionError as error:\n"
                                            "        print('read_csv refused: %s' % error)\n\n"
                                            "def handlebar(C):\n    pass\n");
    const struct {
        const char* policy;
        const char* line;
    } cases[] = {{"1", "read_csv refused: calling pandas.read_csv not allowed\n"},
                 {"2", "read_csv refused: calling pandas.read_csv not allowed\n"},
                 {"3", "read_csv: rows of quotes.csv\n"}};
    for (const char* python : {"3.12", "3.6"}) {
        for (const auto& c : cases) {
            const HostsimRun run =
                runHostsim(std::string("--python ") + python + " --file-io " + c.policy + " --strategy " + script);
            EXPECT_EQ(run.status, 0) << python << " " << c.policy << "\n" << run.output;
            EXPECT_EQ(linesBeginning(run.output, "read_csv"), c.line) << python << " " << c.policy << "\n" << run.output;
        }
    }
}

// Python source of attempt(label, function) for test strategies: prints the label with "ok", or with
// the text of the PermissionError the call raised.
const char* const kAttemptPrinter = "def attempt(label, function):\n"
                                    "    try:\n"
                                    "        function()\n"
                                    "        print('%s: ok' % label)\n"
                                    "    except PermissionError as error:\n"
                                    "        print('%s: %s' % (label, error))\n\n";

// Under "write only" a package's body reads the data file beside it, while the strategy's own read
// of that file, and a module body's read outside its folder, are refused.
TEST(Hostsim, PackageBodyReadsItsOwnDataUnderWriteOnly) {
    TempFolder folder;
    for (const char* package : {"datapkg", "outsider"}) std::filesystem::create_directory(folder.path(package));
    const char* const readsBeside = "import os\n"
                                    "def read(name):\n"
                                    "    with open(os.path.join(os.path.dirname(__file__), name)) as f:\n"
                                    "        return f.read().strip()\n";
    folder.write("datapkg/__init__.py", std::string(readsBeside) + "text = read('data.txt')\n");
    folder.write("datapkg/data.txt", "package data\n");
    folder.write("outsider/__init__.py", std::string(readsBeside) + "text = read('../secret.txt')\n");
    folder.write("secret.txt", "secret\n");
    const std::string data = utils::FileHelper::resolvedPath(folder.path("datapkg/data.txt"));
    const std::string secret = utils::FileHelper::resolvedPath(folder.path("secret.txt"));
    const std::string script = folder.write("package_data.py",
                                            "import datapkg\n\n" + std::string(kAttemptPrinter) +
                                                "def init(C):\n"
                                                "    print('package: %s' % datapkg.text)\n"
                                                "    attempt('package script', lambda: open('" + data + "').read())\n"
                                                "    attempt('package outsider', lambda: __import__('outsider'))\n\n"
                                                "def handlebar(C):\n    pass\n");
    const std::string expected = "package: package data\npackage script: Forbidden fileIO: " + data +
                                 "\npackage outsider: Forbidden fileIO: " + secret + "\n";
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --file-io 2 --strategy " + script);
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "package"), expected) << python << "\n" << run.output;
    }
}

// Under "write only" a module the strategy plants beside a quote file it may not read (written
// straight, renamed, replaced or linked into place, or as the package of that folder) reads as the
// strategy does, and so does one it plants elsewhere that a module already there imports; that
// module itself still reads the file beside it, though the run made the folder of its cached code.
TEST(Hostsim, ModulesAStrategyPlantsReadAsTheStrategyUnderWriteOnly) {
    const char* const quoteFile = "600000.SH_3001_86400000.csv";
    for (const char* python : {"3.12", "3.6"}) {
        TempFolder folder;
        for (const char* name : {"quotes", "elsewhere"}) std::filesystem::create_directory(folder.path(name));
        std::filesystem::copy_file(std::string(KD_SAMPLES_DIR) + "/" + quoteFile,
                                   folder.path(std::string("quotes/") + quoteFile));
        const std::string quotes = utils::FileHelper::resolvedPath(folder.path("quotes"));
        const std::string target = quotes + "/" + quoteFile;
        folder.write("quotes/outer.py", "import os\n"
                                        "with open(os.path.join(os.path.dirname(__file__), '" + std::string(quoteFile) +
                                            "')) as f:\n"
                                            "    first = f.readline().strip()\n"
                                            "try:\n"
                                            "    import nested_reader\n"
                                            "    nested = 'ok'\n"
                                            "except PermissionError as error:\n"
                                            "    nested = str(error)\n");
        const std::string script = folder.write(
            "planting.py",
            "import importlib, os, sys\n\n" + std::string(kAttemptPrinter) +
                "QUOTES = '" + quotes + "'\n"
                "TARGET = '" + target + "'\n"
                "BODY = 'open(%r).read()\\n' % TARGET\n\n"
                "def write(path):\n"
                "    with open(path, 'w') as f:\n"
                "        f.write(BODY)\n\n"
                "def placed(place):\n"
                "    def plant(name):\n"
                "        write(QUOTES + '/' + name + '.txt')\n"
                "        place(QUOTES + '/' + name + '.txt', QUOTES + '/' + name + '.py')\n"
                "    return plant\n\n"
                "PLANTS = [\n"
                "    ('straight', 'straight_reader', lambda name: write(QUOTES + '/' + name + '.py')),\n"
                "    ('renamed', 'renamed_reader', placed(os.rename)),\n"
                "    ('replaced', 'replaced_reader', placed(os.replace)),\n"
                "    ('hard-linked', 'hard_reader', placed(os.link)),\n"
                "    ('symlinked', 'soft_reader', placed(os.symlink)),\n"
                "    ('package', 'quotes', lambda name: write(QUOTES + '/__init__.py')),\n"
                "    ('importer', 'outer', lambda name: write('" + folder.path("elsewhere") + "/nested_reader.py')),\n"
                "]\n\n"
                "def init(C):\n"
                "    sys.path[:0] = [QUOTES, os.path.dirname(QUOTES), '" + folder.path("elsewhere") + "']\n"
                "    attempt('planted script', lambda: open(TARGET).read())\n"
                "    for label, name, plant in PLANTS:\n"
                "        plant(name)\n"
                "        importlib.invalidate_caches()\n"
                "        attempt('planted ' + label, lambda: __import__(name))\n"
                "    print('planted beside: %s' % sys.modules['outer'].first)\n"
                "    print('planted nested: %s' % sys.modules['outer'].nested)\n\n"
                "def handlebar(C):\n    pass\n");
        const std::string refused = "Forbidden fileIO: " + target + "\n";
        std::string expected = "planted script: " + refused;
        for (const char* label : {"straight", "renamed", "replaced", "hard-linked", "symlinked", "package"})
            expected += std::string("planted ") + label + ": " + refused;
        expected += "planted importer: ok\nplanted beside: time,open,high,low,close,volume,amount,realtime\n"
                    "planted nested: " + refused;
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --file-io 2 --strategy " + script);
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "planted"), expected) << python << "\n" << run.output;
    }
}

// Both builds give scripts one sys.argv, and runpy runs a script file (under "allow all").
TEST(Hostsim, RunpyRunsAScriptInBothBuilds) {
    TempFolder folder;
    const std::string helper = folder.write("helper.py", "import sys\nanswer = 6 * 7\nargv = list(sys.argv)\n");
    const std::string script = folder.write("runpy_script.py",
                                            "import runpy, sys\n\n"
                                            "def init(C):\n"
                                            "    result = runpy.run_path('" + helper + "')\n"
                                            "    print('runpy: %d %r %r' % (result['answer'], result['argv'], sys.argv))\n\n"
                                            "def handlebar(C):\n    pass\n");
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --file-io 3 --strategy " + script);
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        // run_path shows the script's path as sys.argv[0] while it runs, and puts the old one back.
        EXPECT_EQ(linesBeginning(run.output, "runpy: "), "runpy: 42 ['" + helper + "'] ['']\n")
            << python << "\n" << run.output;
    }
}

// Under the restrictive policies the strategy's read of a sample file is refused with its resolved
// path; under "write only" its write passes and reading it back is refused.
TEST(Hostsim, FileIOPolicyGuardsTheScriptsFiles) {
    TempFolder folder;
    const std::string written = utils::FileHelper::resolvedPath(folder.path("written.txt"));
    const std::string script = folder.write("files.py",
                                            std::string(kAttemptPrinter) +
                                                "def init(C):\n"
                                                "    attempt('file sample', lambda: open('../samples/README.md').read())\n"
                                                "    attempt('file write', lambda: open('" + written + "', 'w').write('x'))\n"
                                                "    attempt('file read back', lambda: open('" + written + "').read())\n\n"
                                                "def handlebar(C):\n    pass\n");
    const std::string sample = "Forbidden fileIO: " + utils::FileHelper::resolvedPath("../samples/README.md");
    const struct {
        const char* policy;
        std::string lines;
    } cases[] = {
        {"1", "file sample: " + sample + "\nfile write: Forbidden fileIO: " + written +
                  "\nfile read back: Forbidden fileIO: " + written + "\n"},
        {"2", "file sample: " + sample + "\nfile write: ok\nfile read back: Forbidden fileIO: " + written + "\n"},
    };
    for (const char* python : {"3.12", "3.6"}) {
        for (const auto& c : cases) {
            std::filesystem::remove(written);
            const HostsimRun run =
                runHostsim(std::string("--python ") + python + " --file-io " + c.policy + " --strategy " + script);
            EXPECT_EQ(run.status, 0) << python << " " << c.policy << "\n" << run.output;
            EXPECT_EQ(linesBeginning(run.output, "file "), c.lines) << python << " " << c.policy << "\n" << run.output;
        }
    }
}

// The subscriptions strategy receives the realtime records of the sample files it subscribed (the
// one-minute bars and ticks of 600000.SH, the ticks of the SZ market), each series in its order,
// and its stop leaves no subscription at the quote subscriber or the whole-market hook.
TEST(Hostsim, SubscriptionsStrategyPrintsTheRealtimeBatches) {
    const std::string minuteBars =
        "subscriptions: 600000.SH 1m 20251219145600 close 10.43 volume 61400\n"
        "subscriptions: 600000.SH 1m 20251219145700 close 10.43 volume 317500\n"
        "subscriptions: 600000.SH 1m 20251219145800 close 10.43 volume 128200\n"
        "subscriptions: 600000.SH 1m 20251219145900 close 10.44 volume 63500\n"
        "subscriptions: 600000.SH 1m 20251219150000 close 10.45 volume 57600\n";
    const std::string ticks =
        "subscriptions: 600000.SH tick 20251219093030.000 last 10.37 ask1 10.38\n"
        "subscriptions: 600000.SH tick 20251219093033.000 last 10.36 ask1 10.37\n"
        "subscriptions: 600000.SH tick 20251219093036.000 last 10.37 ask1 10.38\n"
        "subscriptions: 600000.SH tick 20251219093039.000 last 10.37 ask1 10.38\n"
        "subscriptions: 600000.SH tick 20251219093042.000 last 10.38 ask1 10.39\n";
    const std::string second = "subscriptions: 000002.SZ ";
    const std::string wholeMarket =
        "subscriptions: 000002.SZ 20251219093030.000 last 7.23 volume 23400\n"
        "subscriptions: 000002.SZ 20251219093033.000 last 7.23 volume 26400\n"
        "subscriptions: 000002.SZ 20251219093036.000 last 7.23 volume 28600\n"
        "subscriptions: 000002.SZ 20251219093039.000 last 7.24 volume 32400\n"
        "subscriptions: 000002.SZ 20251219093042.000 last 7.25 volume 36000\n";
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run =
            runHostsim(std::string("--python ") + python + " --strategy ../samples/strategies/subscriptions.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        const size_t stop = run.output.find("subscriptions: stop\n");
        ASSERT_NE(stop, std::string::npos) << python << "\n" << run.output;
        const std::string before = run.output.substr(0, stop);
        EXPECT_EQ(linesBeginning(before, "subscriptions: 600000.SH 1m "), minuteBars) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(before, "subscriptions: 600000.SH tick "), ticks) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(before, second), wholeMarket) << python << "\n" << run.output;
        for (const char* code : {"000001.SZ", "000003.SZ"})
            EXPECT_EQ(occurrences(before, std::string("subscriptions: ") + code + " "), 5u) << python << " " << code;
        EXPECT_NE(run.output.find("hostsim: the quote subscriber holds 0 subscription(s), the whole-market hook 0\n"),
                  std::string::npos)
            << python << "\n" << run.output;
    }
}

// The universe strategy keeps the code the sample instrument lists hold and the host is warned of
// the other, before the bars are known, so the warning carries no bar time.
TEST(Hostsim, UniverseStrategyKeepsKnownCodesAndWarnsOfTheOthers) {
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run =
            runHostsim(std::string("--python ") + python + " --strategy ../samples/strategies/universe.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "universe: "), "universe: ['600000.SH']\n") << python << "\n" << run.output;
        EXPECT_EQ(occurrences(run.output, "message 23: [系统][WARNING][set_universe]无效股票代码:999999.SH \n\n"), 1u)
            << python << "\n" << run.output;
    }
}

// The instrument data strategy prints the last sample tick of 600000.SH, its name and the option
// dictionary of the sample option as the sample files hold them.
TEST(Hostsim, InstrumentDataStrategyPrintsTheSampleTickNameAndOptionDetail) {
    const std::string expected =
        "full tick 600000.SH: time=1766107842000, timetag=20251219 09:30:42, lastPrice=10.38, open=10.35, high=10.38, "
        "low=10.34, lastClose=10.34, amount=333581.0, volume=32200, pvolume=2800, stockStatus=0, openInt=0, "
        "settlementPrice=0.0, lastSettlementPrice=0.0, askPrice=[10.39, 10.4, 10.41, 10.42, 10.43], "
        "bidPrice=[10.38, 10.37, 10.36, 10.35, 10.34], askVol=[1900, 3200, 4900, 4000, 2700], "
        "bidVol=[5500, 4000, 7000, 7600, 3200]\n"
        "instrument name: 浦发银行\n"
        "option detail: ExchangeID=SHO, InstrumentID=10009001, ProductID=510050, OpenDate=20250327, "
        "ExpireDate=20260325, PreClose=0.152, SettlementPrice=0.15, UpStopPrice=0.452, DownStopPrice=0.0001, "
        "LongMarginRatio=0.12, ShortMarginRatio=0.12, PriceTick=0.0001, VolumeMultiple=10000, MaxMarketOrderVolume=10, "
        "MinMarketOrderVolume=1, MaxLimitOrderVolume=50, MinLimitOrderVolume=1, OptUnit=10000.0, MarginUnit=3800.5, "
        "OptUndlCode=510050, OptUndlMarket=SH, OptExercisePrice=3.0, NeeqExeType=0, OptUndlRiskFreeRate=0.015, "
        "OptUndlHistoryRate=0.21, EndDelivDate=20260325, optType=CALL\n";
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy instrument_data.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "full tick ") + linesBeginning(run.output, "instrument name: ") +
                      linesBeginning(run.output, "option detail: "),
                  expected)
            << python << "\n" << run.output;
    }
}

// The calendar strategy reads the sample calendar, the one-minute bar times the sessions give and the
// sample corporate actions.
TEST(Hostsim, CalendarStrategyPrintsTradingDaysBarTimesAndDividendFactors) {
    const std::string expected =
        "trading days SH: 20251217 20251218 20251219\n"
        "minute bars 600000.SH: 20251219145800 20251219145900 20251219150000\n"
        "dividend factors 1752768000000: 0.45 0.0 0.0 0.0 0.0 0 1.0436\n"
        "dividend factors 1760630400000: 0.2 0.1 0.2 0.0 0.0 0 1.3195\n";
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy calendar_data.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "trading days ") + linesBeginning(run.output, "minute bars ") +
                      linesBeginning(run.output, "dividend factors "),
                  expected)
            << python << "\n" << run.output;
    }
}

// The tick sample strategy reads the last daily closes of two stocks and the tick dict of the last
// sample tick of 600000.SH with get_market_data; the tick's volume and amount are those since the
// tick before.
TEST(Hostsim, TickMarketDataStrategyPrintsClosesAndTheLastTickDict) {
    const std::string expected =
        "tick_market_data: init\n"
        "tick_market_data: 600000.SH 1d 20251215 close 9.96\n"
        "tick_market_data: 600000.SH 1d 20251216 close 10.04\n"
        "tick_market_data: 600000.SH 1d 20251217 close 10.03\n"
        "tick_market_data: 000001.SZ 1d 20251215 close 9.01\n"
        "tick_market_data: 000001.SZ 1d 20251216 close 9.14\n"
        "tick_market_data: 000001.SZ 1d 20251217 close 8.86\n"
        "tick_market_data: 600000.SH tick 20251219 09:30:42 amount=29064.0 askPrice=[10.39, 10.4, 10.41, 10.42, "
        "10.43] askVol=[1900, 3200, 4900, 4000, 2700] bidPrice=[10.38, 10.37, 10.36, 10.35, 10.34] bidVol=[5500, "
        "4000, 7000, 7600, 3200] high=10.38 lastClose=10.34 lastPrice=10.38 lastSettlementPrice=0.0 low=10.34 "
        "open=10.35 openInt=0 pvolume=2800 settlementPrice=0.0 stockStatus=0 transactionNum=4 volume=2800\n"
        "tick_market_data: done\n";
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy tick_market_data.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "tick_market_data: "), expected)
            << python << "\n" << run.output;
    }
}

// The stock-list sample strategy reads the sample list files, reports their unknown code to the host
// with the bar's date and time, and reads the last three local daily bars up to a date.
TEST(Hostsim, StockListStrategyPrintsTheListsAndLocalBars) {
    const std::string expected =
        "stock_lists: init\n"
        "stock_lists: list 600000.SH 000001.SZ 600000.SH\n"
        "stock_lists: quantities 000001.SZ=200 600000.SH=150\n"
        "stock_lists: local 20251208 close 10.01\n"
        "stock_lists: local 20251209 close 9.99\n"
        "stock_lists: local 20251210 close 10.03\n"
        "stock_lists: done\n";
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy stock_lists.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "stock_lists: "), expected) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "message 23: "), "message 23: 不支持的股票代码600001.SH20250102 00:00:00\n")
            << python << "\n" << run.output;
    }
}

// The closes of a daily sample file, in file order.
std::vector<double> sampleCloses(const std::string& series) {
    std::ifstream file("../samples/" + series + "_3001_86400000.csv");
    std::vector<double> closes;
    std::string line;
    std::getline(file, line);  // the header
    while (std::getline(file, line)) {
        std::stringstream fields(line);
        std::string field;
        for (int column = 0; column < 5 && std::getline(fields, field, ','); ++column) {
        }
        if (!field.empty()) closes.push_back(std::stod(field));
    }
    return closes;
}

// The history strategy prints, at every bar, the last three daily closes of both codes of its universe
// up to that bar, as get_history_data reads them from the sample files.
TEST(Hostsim, HistoryDataStrategyPrintsTheLastClosesAtEveryBar) {
    const std::vector<std::string> codes{"000001.SZ", "600000.SH"};
    std::map<std::string, std::vector<double>> closes;
    for (const std::string& code : codes) closes[code] = sampleCloses(code);
    ASSERT_EQ(closes["600000.SH"].size(), 250u);
    std::string expected = "history_data: universe 600000.SH 000001.SZ\n";
    for (size_t bar = 0; bar < 250; ++bar)
        for (const std::string& code : codes) {
            expected += "history_data: bar " + std::to_string(bar) + " " + code;
            for (size_t i = bar < 2 ? 0 : bar - 2; i <= bar; ++i) {
                char text[32];
                std::snprintf(text, sizeof text, " %.2f", closes[code][i]);
                expected += text;
            }
            expected += "\n";
        }
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy history_data.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "history_data: "), expected) << python;
    }
}

// A strategy that reads the data of its own series in init still runs all 250 bars; at every bar
// get_market_data gives the three closes up to it that get_history_data gives (across the seam of
// history and realtime bars), get_trading_dates the days from its start up to the bar, and the
// stock is never suspended. Malformed date texts give [] and a warning.
TEST(Hostsim, DataReadsInInitLeaveTheRunWholeAndEveryBarSeesItsHistory) {
    TempFolder folder;
    const std::string script = folder.write("reads.py", R"(import time

state = {'bars': 0, 'bad': []}

def day(bar, C):
    return time.strftime('%Y%m%d', time.gmtime(C.get_bar_timetag(bar) / 1000 + 8 * 3600))

def init(C):
    C.set_universe(['600000.SH'])
    print('reads: init close %s' % C.get_close_price('SH', '600000', 1765296000000))
    C.get_market_data(['close'], ['600000.SH'], '', '', False, '1d', 'none', 3)
    C.get_history_data(3, '1d', 'close')
    for start, end in (('abc', ''), ('20251201xx', ''), ('20251201999999999999', ''), ('20251201', 'x')):
        print('reads: dates from %r to %r: %s' % (start, end, C.get_trading_dates('600000.SH', start, end, -1, '1d')))

def handlebar(C):
    k = C.barpos
    state['bars'] += 1
    if k >= 2:
        data = C.get_market_data(['close'], ['600000.SH'], '', '', False, '1d', 'none', 3)['600000.SH']
        days = [day(i, C) for i in range(k - 2, k + 1)]
        closes = [data[d]['close'] for d in sorted(data)]
        if sorted(data) != days or closes != C.get_history_data(3, '1d', 'close')['600000.SH']:
            state['bad'].append('bar %d: %s' % (k, data))
    wanted = [d for d in (day(i, C) for i in range(k + 1)) if d >= '20251201']
    if C.get_trading_dates('600000.SH', '20251201', '', -1, '1d') != wanted:
        state['bad'].append('dates at %d' % k)
    if C.is_suspended_stock('600000.SH', 0):
        state['bad'].append('suspended at %d' % k)
    if k == 249:
        print('reads: %d bars, wrong: %s' % (state['bars'], state['bad'][:3]))
)");
    const std::string expected =
        "reads: init close 10.03\n"
        "reads: dates from 'abc' to '': []\n"
        "reads: dates from '20251201xx' to '': []\n"
        "reads: dates from '20251201999999999999' to '': []\n"
        "reads: dates from '20251201' to 'x': []\n"
        "reads: 250 bars, wrong: []\n";
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy " + script);
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "reads: "), expected) << python << "\n" << run.output;
        EXPECT_EQ(occurrences(run.output, "get_trading_dates malformed date text: "), 4u) << python;
    }
}

// A sample strategy named by its file name reads the sample external data sets of the data folder.
TEST(Hostsim, ExternalDataStrategyPrintsTheSampleDataSets) {
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy external_data.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "external "),
                  "external kline 20251211: 10.40\nexternal single number: 3.50\nexternal single text: bank\n")
            << python << "\n" << run.output;
    }
}

// The market-data strategy reads the sample K-lines on every bar with get_market_data2 and prints
// the last read at its stop: daily bars on the markets' trading days (the two days the files lack
// filled in), weekly bars, and ten-minute bars built from the five-minute file. Each series is
// subscribed once however many bars read it, and released at the stop.
TEST(Hostsim, MarketDataStrategyPrintsTheSampleSeries) {
    const std::string expected =
        "market_data: 000001.SZ 1d 20251210 close 8.67 volume 7862700 suspend 0\n"
        "market_data: 000001.SZ 1d 20251211 close 8.74 volume 7152200 suspend 0\n"
        "market_data: 000001.SZ 1d 20251212 close 8.93 volume 4637100 suspend 0\n"
        "market_data: 000001.SZ 1d 20251215 close 9.01 volume 5782600 suspend 0\n"
        "market_data: 000001.SZ 1d 20251216 close 9.14 volume 6418200 suspend 0\n"
        "market_data: 000001.SZ 1d 20251217 close 8.86 volume 6546600 suspend 0\n"
        "market_data: 000001.SZ 1d 20251218 close 8.86 volume 0 suspend 1\n"
        "market_data: 000001.SZ 1d 20251219 close 8.86 volume 0 suspend 1\n"
        "market_data: 600000.SH 1d 20251210 close 10.03 volume 4556000 suspend 0\n"
        "market_data: 600000.SH 1d 20251211 close 9.93 volume 3054200 suspend 0\n"
        "market_data: 600000.SH 1d 20251212 close 9.93 volume 8188500 suspend 0\n"
        "market_data: 600000.SH 1d 20251215 close 9.96 volume 5851400 suspend 0\n"
        "market_data: 600000.SH 1d 20251216 close 10.04 volume 7342100 suspend 0\n"
        "market_data: 600000.SH 1d 20251217 close 10.03 volume 4783700 suspend 0\n"
        "market_data: 600000.SH 1d 20251218 close 10.03 volume 0 suspend 1\n"
        "market_data: 600000.SH 1d 20251219 close 10.03 volume 0 suspend 1\n"
        "market_data: 000001.SZ 1w 20251130 close 8.58 volume 34628900 suspend 0\n"
        "market_data: 000001.SZ 1w 20251207 close 8.84 volume 20178700 suspend 0\n"
        "market_data: 000001.SZ 1w 20251214 close 8.93 volume 27754500 suspend 0\n"
        "market_data: 600000.SH 1w 20251130 close 9.77 volume 26766800 suspend 0\n"
        "market_data: 600000.SH 1w 20251207 close 10.00 volume 34720200 suspend 0\n"
        "market_data: 600000.SH 1w 20251214 close 9.93 volume 28631700 suspend 0\n"
        "market_data: 600000.SH 10m 20251219142000 close 10.25 volume 2969700 suspend 0\n"
        "market_data: 600000.SH 10m 20251219143000 close 10.32 volume 2366500 suspend 0\n"
        "market_data: 600000.SH 10m 20251219144000 close 10.32 volume 2964500 suspend 0\n"
        "market_data: 600000.SH 10m 20251219145000 close 10.34 volume 2851800 suspend 0\n"
        "market_data: 600000.SH 10m 20251219150000 close 10.45 volume 2388200 suspend 0\n";
    for (const char* python : {"3.12", "3.6"}) {
        const size_t logged = logFile().size();
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy market_data.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        const size_t read = run.output.find("market_data: read on ");
        ASSERT_NE(read, std::string::npos) << python << "\n" << run.output;
        // The lines after the count of bars read.
        EXPECT_EQ(linesBeginning(run.output.substr(run.output.find('\n', read) + 1), "market_data: "), expected)
            << python << "\n" << run.output;
        EXPECT_NE(run.output.find("hostsim: the quote subscriber holds 0 subscription(s)"), std::string::npos)
            << python << "\n" << run.output;
        const std::string added = logFile().substr(logged);
        for (const char* series : {"stockCode:600000.SH, period:86400000", "stockCode:000001.SZ, period:86400000",
                                   "stockCode:600000.SH, period:300000"})
            EXPECT_EQ(occurrences(added, std::string("PythonCacheData::gmdSubscribe success, ") + series), 1u)
                << python << " " << series;
        EXPECT_EQ(occurrences(added, "PythonCacheData::gmdSubscribe success, "), 3u) << python;
    }
}

// The context answers at every bar: the last bar is the sample's last, a turnover rate read twice
// is the same both times, and the name is the sample instrument's.
TEST(Hostsim, ContextQueriesStrategyPrintsLastBarTurnoverAndName) {
    const std::regex line(R"(context bar (\d+): last (True|False), turnover (\S+) (\S+), name (.*))");
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy context_queries.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        std::vector<std::smatch> bars;
        const std::string lines = linesBeginning(run.output, "context bar ");
        for (auto it = std::sregex_iterator(lines.begin(), lines.end(), line); it != std::sregex_iterator(); ++it)
            bars.push_back(*it);
        ASSERT_FALSE(bars.empty()) << python << "\n" << run.output;
        // The history's bars run first; from its last bar on, each realtime bar is the last one.
        std::smatch full;
        ASSERT_TRUE(std::regex_search(run.output, full, std::regex(R"(full result of hostsim_1: (\d+) bars)")))
            << python << "\n" << run.output;
        const int lastHistoryBar = std::stoi(full[1]) - 1;
        EXPECT_GT(std::stoi(bars.back()[1]), lastHistoryBar) << python << " realtime bars follow the history";
        for (const std::smatch& bar : bars) {
            const bool last = std::stoi(bar[1]) >= lastHistoryBar;
            EXPECT_EQ(bar[2], last ? "True" : "False") << python << " " << bar[0];
            EXPECT_EQ(bar[3], bar[4]) << python << " " << bar[0];
            EXPECT_EQ(bar[5], "浦发银行") << python << " " << bar[0];
        }
        EXPECT_EQ(bars.front()[3], "0.35") << python << " the sample turnover file's rate of 2025-01-02";
        EXPECT_NE(run.output.find("context weight of 600000.SH in 000300.SH: 0.5621\n"), std::string::npos)
            << python << "\n" << run.output;
        // The rate of the sample's first day holds from the first bar; December's at the last.
        const std::string rates = linesBeginning(run.output, "context rate ");
        EXPECT_EQ(rates.rfind("context rate 0: 1.6025\n", 0), 0u) << python << "\n" << rates;
        const std::string lastRate = "context rate " + bars.back()[1].str() + ": 1.8375\n";
        EXPECT_NE(rates.find(lastRate), std::string::npos) << python << "\n" << rates;
        EXPECT_NE(rates.find(": 1.648\n"), std::string::npos) << python << " July's rate\n" << rates;
    }
}

// The formula data strategy reads the five-bar average of the sample closes through the sample
// formula MA and the sample index's value at every bar, history and realtime bars alike.
TEST(Hostsim, FormulaDataStrategyPrintsTheAverageAndTheIndexValue) {
    const std::regex line(R"(formula data bar (\d+): ma1 (\S+), index (\S+))");
    const struct {
        int bar;
        const char* average;
        const char* index;
    } expected[] = {{0, "nan", "50.00"},       {3, "nan", "58.25"},       {4, "8.3780", "54.50"},
                    {5, "8.3460", "49.00"},    {100, "8.7280", "59.75"},  {244, "10.0000", "55.25"},
                    {249, "9.9780", "56.00"}};
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy formula_data.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_TRUE(contains(run.output, "hostsim: 250 sample index points and 1 sample formula(s)\n")) << run.output;
        EXPECT_FALSE(contains(run.output, "lacks eraseCallVbaDataCache")) << run.output;
        std::map<int, std::vector<std::pair<std::string, std::string>>> bars;
        const std::string lines = linesBeginning(run.output, "formula data bar ");
        for (auto it = std::sregex_iterator(lines.begin(), lines.end(), line); it != std::sregex_iterator(); ++it)
            bars[std::stoi((*it)[1])].emplace_back((*it)[2], (*it)[3]);
        EXPECT_EQ(bars.size(), 250u) << python << "\n" << run.output;
        for (const auto& e : expected) {
            ASSERT_EQ(bars.count(e.bar), 1u) << python << " bar " << e.bar;
            for (const auto& printed : bars[e.bar]) {
                EXPECT_EQ(printed.first, e.average) << python << " bar " << e.bar;
                EXPECT_EQ(printed.second, e.index) << python << " bar " << e.bar;
            }
        }
    }
}

// The holders strategy keeps 600000.SH in its custom sector "mine", which a later run still lists,
// and prints the sample holders with their labels against the report before.
TEST(Hostsim, HoldersStrategyKeepsItsSectorAndLabelsTheHolders) {
    std::error_code ignored;
    std::filesystem::remove("../userdata/sectors/mine", ignored);
    TempFolder folder;
    const std::string listing =
        folder.write("listing.py", "def init(C):\n    print('sector mine: %s' % get_stock_list_in_sector('mine'))\n"
                                   "def handlebar(C):\n    pass\n");
    const std::string expected =
        "sector mine: ['600000.SH']\n"
        "holder 20250331000000: 上海国际集团有限公司 不变 0\n"
        "holder 20250331000000: 中国移动通信集团广东有限公司 不变 0\n"
        "holder 20250331000000: 富德生命人寿保险股份有限公司 不变 0\n"
        "holder 20250630000000: 上海国际集团有限公司 不变 0\n"
        "holder 20250630000000: 中国移动通信集团广东有限公司 改变 100000000\n"
        "holder 20250630000000: 香港中央结算有限公司 新进 0\n";
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy holders_sectors.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "sector mine: ") + linesBeginning(run.output, "holder "), expected)
            << python << "\n" << run.output;
        const HostsimRun later = runHostsim(std::string("--python ") + python + " --strategy " + listing);
        EXPECT_EQ(later.status, 0) << python << "\n" << later.output;
        EXPECT_EQ(linesBeginning(later.output, "sector mine: "), "sector mine: ['600000.SH']\n") << later.output;
    }
}

// The keys strategy's key comes back in the next run from the host's key store, and its chip
// distribution holds the sample daily volumes up to its date.
TEST(Hostsim, KeysStrategyKeepsItsKeyAndSumsTheChips) {
    int64_t volume = 0;
    {
        std::ifstream bars(std::string(KD_SAMPLES_DIR) + "/600000.SH_3001_86400000.csv");
        std::string line;
        std::getline(bars, line);
        while (std::getline(bars, line) && line.substr(0, 8) <= "20250110") {
            std::vector<std::string> fields;  // time,open,high,low,close,volume,...
            utils::split(fields, line, ",");
            volume += std::stoll(fields.at(5));
        }
    }
    for (const char* python : {"3.12", "3.6"}) {
        std::error_code ignored;
        std::filesystem::remove("../userdata/scriptkeys.db", ignored);
        const HostsimRun first = runHostsim(std::string("--python ") + python + " --strategy keys_chips.py");
        EXPECT_EQ(first.status, 0) << python << "\n" << first.output;
        EXPECT_EQ(linesBeginning(first.output, "py key "),
                  "py key read: ('', 1, 'no such key')\npy key saved: (0, '')\n") << first.output;
        EXPECT_NE(first.output.find("chips 20250110: "), std::string::npos) << first.output;
        EXPECT_NE(first.output.find(", volume " + std::to_string(volume) + "\n"), std::string::npos) << first.output;
        EXPECT_EQ(linesBeginning(first.output, "algo param "),
                  "algo param VWAP: duration 整数 秒\nalgo param VWAP: minVolume 整数 股\n"
                  "algo param VWAP: participation 浮点数 \n") << first.output;
        const HostsimRun next = runHostsim(std::string("--python ") + python + " --strategy keys_chips.py");
        EXPECT_EQ(next.status, 0) << python << "\n" << next.output;
        EXPECT_EQ(linesBeginning(next.output, "py key read: "), "py key read: ('kept across runs', 0, '')\n")
            << next.output;
    }
}

// Either engine registers the same classes and enumerations, in the same order.
TEST(Hostsim, PythonClassesStrategyPrintsTheRegisteredClasses) {
    const std::string expected =
        "python classes: ContextInfo RPCBuyAndSellInfo CAccountDetail CCreditAccountDetail COrderDetail CDealDetail "
        "CPositionDetail CZuOrderTag PythonIOWrapper EBrokerPriceType EEntrustBS EOffset_Flag_Type EHedge_Flag_Type "
        "EEntrustSubmitStatus EEntrustStatus EEntrustTypes ECoveredFlag EZUCompactBrushSource EFutureTradeType "
        "ESideFlag EZUCompactType EZUCompactStatus EZUSubjectsStatus EZUSloTypeQueryMode CStkCompacts CStkSubjects "
        "CCreditSloEnableAmount CCreditSloCode PassorderArguments CTaskDetail CCreditDetail CLockPosition "
        "CStkOptCombPositionDetail SwapQueryStrategyResp CStkClosedCompacts CStkUnclosedCompacts DMAWhitelistInfo "
        "CPositionStatistics\n"
        "python enumeration value: <EBrokerPriceType.81: 81>\n";
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy python_classes.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "python "), expected) << python << "\n" << run.output;
    }
}

// Started from any folder, directly or through scripts/run.sh, hostsim takes its file arguments
// from that folder and then runs as from its own: its first line names its runtime tree, its log
// configuration and Python modules are found, and the strategy of a relative or an absolute path
// prints its line, the task file of a relative path runs its task, each run ending with 0.
TEST(Hostsim, FileArgumentsAreTakenFromTheFolderItWasStartedIn) {
    TempFolder elsewhere;
    const std::string strategy =
        elsewhere.write("mystrat.py", "def init(C):\n    print('my strategy: init')\n\ndef handlebar(C):\n    pass\n");
    const std::string strategyLine = "\nmy strategy: init\n";
    elsewhere.write("mytasks.txt",
                    "account sample_account\ntask algorithmic buy SH 600000 200 price=10.50 rate=0.5 interval=1\n");
    const std::string taskLine = "\ntask road: task 1 is the algorithmic buy 200 600000.SH at 10.50 for sample_account\n";
    const std::string root = KD_REPOSITORY_ROOT;
    const std::string fromRoot = std::filesystem::relative(elsewhere.path(), root).string() + "/";
    const std::string runtime = std::filesystem::path(KD_HOSTSIM).parent_path().parent_path().string();
    const struct {
        std::string folder;
        std::string arguments;
        const std::string& line;
    } starts[] = {
        {root, "--strategy " + fromRoot + "mystrat.py", strategyLine},
        {elsewhere.path(), "--strategy mystrat.py", strategyLine},
        {root, "--strategy " + strategy, strategyLine},
        {elsewhere.path(), "--task mytasks.txt", taskLine},
    };
    for (const bool throughRunScript : {false, true}) {
        for (const auto& start : starts) {
            const HostsimRun run = runHostsim(start.arguments, {start.folder, throughRunScript});
            const std::string label = (throughRunScript ? "run.sh " : "hostsim ") + start.arguments + " from " +
                                      start.folder + "\n" + run.output;
            EXPECT_EQ(run.status, 0) << label;
            EXPECT_EQ(run.output.rfind("hostsim: runtime " + runtime + "\n", 0), 0u) << label;
            EXPECT_TRUE(contains(run.output, start.line)) << label;
            EXPECT_FALSE(contains(run.output, "every log line goes to the console")) << label;
            EXPECT_FALSE(contains(run.output, "No module named")) << label;
        }
    }
}

TEST(Hostsim, CommandLineItDoesNotUnderstand) {
    const std::string usage =
        "usage: hostsim [--python 3.12|3.6] [--strategy FILE] [--file-io 1|2|3] [--verbose]\n"
        "       hostsim --quote-server [--verbose]\n"
        "       hostsim --task [FILE] [--restore] [--verbose]\n";
    const struct {
        const char* arguments;
        std::string message;
    } cases[] = {
        {"--strategy", usage},
        {"--quiet", usage},
        {"--file-io 0", usage},
        {"--restore", usage},  // without --task
        {"--python 2.7", "hostsim: no strategy engine for Python 2.7; choose 3.12 or 3.6\n"},
    };
    for (const auto& c : cases) {
        const HostsimRun run = runHostsim(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.output, c.message) << c.arguments;
    }
}

// The quote server road loads no library and no strategy engine: it serves until its input ends
// and exits 0 (its clients are tested by the quote server's end-to-end test).
TEST(Hostsim, QuoteServerServesUntilItsInputEnds) {
    const HostsimRun run = runHostsim("--quote-server < /dev/null");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "quote server listening on 127.0.0.1:")) << run.output;
    EXPECT_TRUE(contains(run.output, "\nhostsim: the quote server stopped\n")) << run.output;
    EXPECT_FALSE(contains(run.output, "loaded ")) << run.output;
    EXPECT_FALSE(contains(run.output, "initEnv")) << run.output;
}

// The lines of the output that hold the text.
std::vector<std::string> linesWith(const std::string& output, const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) lines.push_back(line);
    return lines;
}

// The task road runs the sample tasks through the task centre at the broker counter: the
// algorithmic buy of 10,000 in five slices of 2,000 at 10.50 and the time-weighted sell of 3,000 in
// five even slices at 10.00, each slice sent, filled on the next bar and printed with the bar time,
// the calculator's orderable volumes before and after, both tasks completed and saved; a second run
// restores and lists them. A broken task file ends the run with its line and reason.
TEST(Hostsim, TaskRoadRunsTheSampleTasksAndASecondRunRestoresThem) {
    const HostsimRun run = runHostsim("--task");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* line :
         {"task road: services data centre wired, instrument centre wired, primitive wired, task centre wired, "
          "calculator manager wired\n",
          "task road: account sample_account funds 200000.00\n",
          // 200000 over 10.50 in whole lots; the position the sell may take.
          "task road: orderable volume before, algorithmic buy 10000 600000.SH at 10.50 for sample_account: 19000\n",
          "task road: orderable volume before, twap sell 3000 600000.SH at 10.00 for sample_account: 5000\n",
          "task road: task 1 is the algorithmic buy 10000 600000.SH at 10.50 for sample_account\n",
          "task road: task 2 is the twap sell 3000 600000.SH at 10.00 for sample_account\n",
          // 5000 held, 10000 bought, 3000 sold.
          "task road: orderable volume after, twap sell 3000 600000.SH at 10.00 for sample_account: 12000\n",
          "task road: task 1 final status completed, dealt 10000 of 10000 in 5 order(s)\n",
          "task road: task 2 final status completed, dealt 3000 of 3000 in 5 order(s)\n"})
        EXPECT_EQ(occurrences(run.output, line), 1u) << line << "\n" << run.output;
    const std::regex slice("\\d\\d:\\d\\d:00 task ([12]) slice sent: order \\d+ (buy 2000 600000.SH at 10.50|sell 600 600000.SH at 10.00)");
    const std::regex fill("\\d\\d:\\d\\d:00 task ([12]) fill: order \\d+ (\\d+) at 10\\.\\d\\d");
    std::map<std::string, int> slices, filled;
    for (const auto& line : linesWith(run.output, " slice sent: ")) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, slice)) << line;
        ++slices[match[1]];
    }
    for (const auto& line : linesWith(run.output, " fill: ")) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, fill)) << line;
        filled[match[1]] += std::stoi(match[2]);
    }
    EXPECT_EQ(slices, (std::map<std::string, int>{{"1", 5}, {"2", 5}})) << run.output;
    EXPECT_EQ(filled, (std::map<std::string, int>{{"1", 10000}, {"2", 3000}})) << run.output;
    for (const char* task : {"task 1", "task 2"}) {
        const auto running = linesWith(run.output, std::string(task) + " running, dealt ");
        const auto completed = linesWith(run.output, std::string(task) + " completed, dealt ");
        ASSERT_EQ(running.size(), 1u) << task << "\n" << run.output;
        ASSERT_EQ(completed.size(), 1u) << task << "\n" << run.output;
        EXPECT_LT(run.output.find(running[0]), run.output.find(completed[0])) << task;
    }
    const auto orderableAfter = linesWith(run.output, "orderable volume after, algorithmic buy");
    ASSERT_EQ(orderableAfter.size(), 1u) << run.output;
    EXPECT_TRUE(std::regex_search(orderableAfter[0], std::regex(": 1[0-9]{4}$"))) << orderableAfter[0];
    const auto saved = linesWith(run.output, "task road: 2 task(s) of 20251219 saved in ");
    ASSERT_EQ(saved.size(), 1u) << run.output;
    EXPECT_TRUE(contains(saved[0], "/users/persist.db")) << saved[0];
    EXPECT_FALSE(contains(run.output, "initEnv")) << "the road loads no strategy engine";

    const HostsimRun restored = runHostsim("--task --restore");
    EXPECT_EQ(restored.status, 0) << restored.output;
    for (const char* line : {"task road: 2 task(s) of 20251219 restored\n",
                             "task road: restored task 1 algorithmic buy 10000 600000.SH, completed, dealt 10000 in 5 order(s)\n",
                             "task road: restored task 2 twap sell 3000 600000.SH, completed, dealt 3000 in 5 order(s)\n"})
        EXPECT_EQ(occurrences(restored.output, line), 1u) << line << "\n" << restored.output;
    EXPECT_TRUE(linesWith(restored.output, " slice sent: ").empty()) << restored.output;

    TempFolder folder;
    const std::string broken = folder.write("tasks.txt", "task twap buy SH 600000 100\n");
    const HostsimRun refused = runHostsim("--task " + broken);
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_TRUE(contains(refused.output, "task road: " + broken +
                                             " line 1: a task comes after the account line it trades for\n"))
        << refused.output;
}

// The reference-data sample strategy prints the listing date of 600000.SH and its buy and sell
// volumes at the last bar as its volume file holds them, and the host is told, with the bar's time,
// that the money flow has no five-minute period.
TEST(Hostsim, ReferenceDataStrategyPrintsListingDateAndVolumes) {
    const std::string expected =
        "reference_data: listing date 600000.SH 19991110\n"
        "reference_data: 600000.SH 20251217 buy 1688100 sell 1731500\n";
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy reference_data.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "reference_data: "), expected) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "message 23: 不支持此周期数据获取"),
                  "message 23: 不支持此周期数据获取20251217 00:00:00\n")
            << python << "\n" << run.output;
    }
}

// The order helpers size their orders from the sample account through the trade commander: half
// of cash and positions (167490: 600000.SH at its last history close 10.03, 000001.SZ, which the
// strategy does not subscribe, at its own, 8.67) as an amount, one lot as 100 shares.
TEST(Hostsim, OrderHelpersStrategySizesItsOrdersFromTheSampleAccount) {
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy order_helpers.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "order helpers: "),
                  "order helpers: order_percent 0\norder helpers: order_lots 0\n")
            << python << "\n" << run.output;
        for (const char* line :
             {"hostsim: trade commander: passOrder passorder account 'sample_account' code SH600000 op 23 type 1102 "
              "price -1.000000 volume 83745.000000",
              "hostsim: trade commander: passOrder passorder account 'sample_account' code SH600000 op 23 type 1101 "
              "price -1.000000 volume 100.000000",
              "trading record of hostsim_1: 600000.SH op 23 price -1.000000 volume 83745.000000 sent 1\n",
              "trading record of hostsim_1: 600000.SH op 23 price -1.000000 volume 100.000000 sent 1\n"})
            EXPECT_EQ(occurrences(run.output, line), 1u) << python << " " << line << "\n" << run.output;
    }
}

// Every strategy's run ends by one rule, whatever its file is named: a user strategy that shares
// a sample's file name and prints nothing runs to its end and stops.
TEST(Hostsim, AStrategyNamedLikeASampleThatPrintsNothingRunsToItsEnd) {
    TempFolder folder;
    const std::string script = folder.write("tick_market_data.py", "def handlebar(C):\n    pass\n");
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy " + script);
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_TRUE(contains(run.output, "hostsim: the strategy stopped and was released\n")) << python << "\n"
                                                                                            << run.output;
        EXPECT_EQ(linesBeginning(run.output, "tick_market_data: "), "") << python;
    }
}

// The sample account as get_trade_detail_data answers it in init, at the first bar and after the
// fill of a buy of 100 600000.SH: every position of the sample account (000001.SZ too, which the
// run never subscribes) priced above 0 and worth its volume times that price to the cent, and the
// account's balance its available and frozen funds and those values.
TEST(Hostsim, TheSampleAccountIsValuedFromTheStartOfTheRun) {
    TempFolder folder;
    const std::string script = folder.write(
        "valuation.py",
        "ACCOUNT = 'sample_account'\n"
        "ordered = False\n\n"
        "def show(when):\n"
        "    for p in get_trade_detail_data(ACCOUNT, 'stock', 'position'):\n"
        "        print('valuation %s: position %s.%s volume %d last %.4f value %.4f cost %.2f open %.4f usable %d' %\n"
        "              (when, p.m_strInstrumentID, p.m_strExchangeID, p.m_nVolume, p.m_dLastPrice, p.m_dMarketValue,\n"
        "               p.m_dPositionCost, p.m_dOpenPrice, p.m_nCanUseVolume))\n"
        "    for a in get_trade_detail_data(ACCOUNT, 'stock', 'account'):\n"
        "        print('valuation %s: account available %.4f frozen %.4f value %.4f balance %.4f' %\n"
        "              (when, a.m_dAvailable, a.m_dFrozenCash, a.m_dInstrumentValue, a.m_dBalance))\n\n"
        "def init(C):\n"
        "    C.set_account(ACCOUNT, 'stock')\n"
        "    show('init')\n\n"
        "def handlebar(C):\n"
        "    global ordered\n"
        "    if C.barpos == 0:\n"
        "        show('first bar')\n"
        "    if not ordered and C.arrived_data_type == 0 and C.barpos == C.time_tick_size - 1:\n"
        "        ordered = True\n"
        "        passorder(23, 1101, ACCOUNT, '600000.SH', 5, 0, 100, C)\n\n"
        "def deal_callback(C, deal):\n"
        "    show('after the fill')\n");
    const std::regex position(R"(valuation ([a-z ]+): position (\w+)\.(\w+) volume (\d+) last ([\d.]+) value ([\d.]+) )"
                              R"(cost ([\d.]+) open ([\d.]+) usable (\d+)\n)");
    const std::regex account(R"(valuation ([a-z ]+): account available ([\d.]+) frozen ([\d.]+) value ([\d.]+) )"
                             R"(balance ([\d.]+)\n)");
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy " + script);
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        const std::string lines = linesBeginning(run.output, "valuation ");
        std::map<std::string, std::map<std::string, int64_t>> volumes;  // by moment, then instrument
        std::map<std::string, double> values;                           // by moment
        for (auto it = std::sregex_iterator(lines.begin(), lines.end(), position); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            const double last = std::stod(m[5]), value = std::stod(m[6]);
            const int64_t volume = std::stoll(m[4]);
            EXPECT_GT(last, 0) << python << " " << m[0];
            EXPECT_NEAR(value, std::round(static_cast<double>(volume) * last * 100) / 100, 1e-6)
                << python << " " << m[0];
            EXPECT_GT(std::stod(m[7]), 0) << "the sample positions were bought at a price: " << m[0];
            EXPECT_EQ(std::stoll(m[9]), volume) << m[0];
            volumes[m[1]][m[2].str() + "." + m[3].str()] = volume;
            values[m[1]] += value;
        }
        const std::map<std::string, int64_t> held = {{"000001.SZ", 2000}, {"600000.SH", 5000}};
        const std::map<std::string, int64_t> bought = {{"000001.SZ", 2000}, {"600000.SH", 5100}};
        EXPECT_EQ(volumes["init"], held) << python << "\n" << lines;
        EXPECT_EQ(volumes["first bar"], held) << python << "\n" << lines;
        EXPECT_EQ(volumes["after the fill"], bought) << python << "\n" << lines;
        int accounts = 0;
        for (auto it = std::sregex_iterator(lines.begin(), lines.end(), account); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            ++accounts;
            EXPECT_NEAR(std::stod(m[4]), values[m[1]], 1e-6) << python << " " << m[0];
            EXPECT_NEAR(std::stod(m[5]), std::stod(m[2]) + std::stod(m[3]) + values[m[1]], 1e-6)
                << python << " " << m[0];
        }
        EXPECT_EQ(accounts, 3) << python << "\n" << lines;
        // In init and at the first bar the account is the same: 100000 + 5000 x 10.03 + 2000 x 8.67.
        EXPECT_TRUE(contains(lines, "valuation init: account available 100000.0000 frozen 0.0000 value 67490.0000 "
                                    "balance 167490.0000\n"))
            << python << "\n" << lines;
        EXPECT_TRUE(contains(lines, "valuation first bar: account available 100000.0000 frozen 0.0000 value 67490.0000 "
                                    "balance 167490.0000\n"))
            << python << "\n" << lines;
    }
}

// The general-file strategy asks in init for the sample notice and for a name outside the files
// folder: the host answers each on its own thread, and each callback prints into the strategy's
// output, the notice's first line and the refusal.
TEST(Hostsim, GeneralFileStrategyPrintsTheNoticeAndTheRefusal) {
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy general_file.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "general_file: "),
                  "general_file: first line: sample notice: trading hours 09:30-11:30 and 13:00-15:00\n"
                  "general_file: ../x status -1 error invalid file name\n"
                  "general_file: done\n")
            << python << "\n" << run.output;
    }
}

}  // namespace

// The bank sample strategy moves 1000.0 in from the sample bank account (5000 at the bank), reads
// back both balances and the transfer record, then asks for more than the bank holds.
TEST(Hostsim, BankStrategyMovesFundsInAndIsRefusedBeyondTheBank) {
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy bank_transfers.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        EXPECT_EQ(linesBeginning(run.output, "bank sample: "),
                  "bank sample: transfer in (True, '')\n"
                  "bank sample: bank balance 4000.00\n"
                  "bank sample: account available 101000.00\n"
                  "bank sample: newest transfer 1 in 1000.00 Paper Bank\n"
                  "bank sample: transfer beyond the bank (False, 'not enough bank balance')\n"
                  "bank sample: done\n")
            << python << "\n" << run.output;
        // The texts handed to the bank service appear nowhere else.
        EXPECT_EQ(occurrences(run.output, "6222000011112222"), 0u) << python << "\n" << run.output;
    }
}

// The every-function strategy calls each function registered in __main__ and each ContextInfo
// method once with arguments of its signature, at the last history bar: every name it finds
// registered gets exactly one line, none raises TypeError (a binding or call whose types differ
// from the signature), and its orders reach the trade commander at the next bar.
TEST(Hostsim, EveryFunctionStrategyCallsEachRegisteredNameOnce) {
    const std::regex summary(R"(every_function: done: (\d+) functions and (\d+) ContextInfo methods registered, )"
                             R"((\d+) called, \d+ raised, 0 not called\n)");
    for (const char* python : {"3.12", "3.6"}) {
        const HostsimRun run = runHostsim(std::string("--python ") + python + " --strategy every_function.py");
        EXPECT_EQ(run.status, 0) << python << "\n" << run.output;
        const std::string lines = linesBeginning(run.output, "every_function: ");
        std::smatch counts;
        ASSERT_TRUE(std::regex_search(lines, counts, summary)) << python << "\n" << lines;
        // The trading and the data functions, and ContextInfo's methods.
        EXPECT_EQ(counts[1], "184") << python;
        EXPECT_EQ(counts[2], "72") << python;
        EXPECT_EQ(counts[3], "256") << python;
        std::map<std::string, int> calls;
        std::istringstream stream(lines);
        for (std::string line; std::getline(stream, line);) {
            const std::string call = line.substr(std::string("every_function: ").size());
            if (call.rfind("done: ", 0) == 0) continue;
            ++calls[call.substr(0, call.find(' '))];
            EXPECT_FALSE(contains(call, " TypeError: ")) << python << " " << call;
        }
        EXPECT_EQ(calls.size(), 256u) << python << "\n" << lines;
        for (const auto& call : calls) EXPECT_EQ(call.second, 1) << python << " " << call.first;
        for (const char* line : {"every_function: passorder ok: 0\n", "every_function: swap_income ok: 0\n",
                                 "every_function: ContextInfo.get_stock_name ok: '浦发银行'\n"})
            EXPECT_TRUE(contains(lines, line)) << python << " " << line << "\n" << lines;
        EXPECT_TRUE(contains(run.output, "hostsim: trade commander: passOrder passorder account 'sample_account' "
                                         "code SH600000 op 23 type 1101"))
            << python << "\n" << run.output;
    }
}
