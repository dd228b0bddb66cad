// The host terminal stand-in: loads the deliverable libraries listed in "../config/deliverables.txt"
// (one file name a line, beside this program) by path, as the terminal does, and reports the
// outcome of each. Of the two strategy engines it loads only the one for the chosen Python, since a
// host never loads both; it hands that engine its Python home, starts it and reports the version of
// the interpreter inside. Before loading, it wires the service locator with its own services and
// reports which services are wired. Once the engine runs, it installs its trading interface
// (se::PaperTradeCommander, a paper broker over the simulated broker counter with the sample
// accounts, printing each order call it receives), the whole-market pushes of the sample ticks and
// the general files of "../samples/files/", and runs a strategy (the sample strategy
// "../samples/strategies/sample.py" unless one is given) on
// the daily sample quotes of 600000.SH from "../samples/", printing the strategy's output, its
// trading records and its results, until the strategy has handled the last sample bar and every
// push, callback and answer it asked for has reached it (the host's deliveries and the engine's
// queues drained, DeliveryDrain.h); then it stops the strategy, waits for the engine to release it
// and reports the quote subscriptions left. A strategy that fails to load or to
// initialise ends the run at once.
//
//   hostsim [--python 3.12|3.6] [--strategy FILE] [--file-io 1|2|3] [--verbose]
//   hostsim --quote-server [--verbose]
//   hostsim --task [FILE] [--restore] [--verbose]
//
//   --quote-server  instead of the above, hosts the quote server for the Python client with the
//                sample quotes until its input ends (QuoteServerRoad.h); no strategy engine is loaded
//   --task       instead of the above, runs the tasks of FILE (relative to the folder hostsim was
//                started in; "../samples/tasks/tasks.txt" when not given) through the task centre
//                at the broker counter and saves them (TaskRoad.h); with --restore, goes on with
//                the trading day after a crash: reopens the broker counter's book, restores the
//                saved tasks and runs them to their end
//   --python     the engine's Python, 3.12 when not given
//   --strategy   the strategy file to run (relative to the folder hostsim was started in, else one
//                of the sample strategies by its file name)
//   --file-io    the host's file-I/O policy for scripts: 1 forbids file access, 2 allows writing
//                only, 3 (the default) allows everything
//   --verbose    INFO log lines on the console too; without it the console shows hostsim's and the
//                strategy's lines and log lines of WARN and above, while ../logs/terminal.log
//                keeps every line from INFO up
//
// Started from any folder, hostsim runs in its own program folder: once it has resolved its file
// arguments, that folder becomes the working folder, where the host's relative paths ("../config",
// "../python", "../userdata", "../users", "../logs") start, as for a host installed in its bin
// folder. Its first line names the runtime tree it uses.
//
// Exit status 0 when every library it loads loaded, the engine started and the strategy's run
// ended as described, 1 otherwise (with a message), 2 for a command line it does not understand.
#include "CounterSample.h"
#include "CustomSectors.h"
#include "DeliveryDrain.h"
#include "GeneralFiles.h"
#include "HostServices.h"
#include "PaperTradeCommander.h"
#include "QuoteServerRoad.h"
#include "SampleFormulas.h"
#include "SampleIndexData.h"
#include "SampleQuoteSub.h"
#include "SampleSectorBackend.h"
#include "SampleSeries.h"
#include "SampleSmartAlgos.h"
#include "SampleStrategyRun.h"
#include "SampleWholeQuotes.h"
#include "ScriptKeyStore.h"
#include "TaskRoad.h"
#include "feedwell/DataCenter.h"
#include "feedwell/QuoteSource.h"
#include "motorlib/DataRequest.h"
#include "motorlib/FormulaEnv.h"
#include "motorlib/FormulaManager.h"
#include "motorlib/IFormula.h"
#include "motorlib/RPCFormulaParam.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"
#include "utils/Singleton.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <codecvt>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <memory>
#include <string>
#include <vector>

namespace {

// The pause before each realtime bar of the sample quotes, so that they arrive one by one after
// the history run, as realtime bars do.
constexpr std::chrono::milliseconds kRealtimeInterval{500};
// How long the sample run may take to handle its last bar, and the engine to release it after.
constexpr std::chrono::milliseconds kRunLimit{std::chrono::seconds(60)};
constexpr std::chrono::milliseconds kReleaseLimit{std::chrono::seconds(10)};

const char kUsage[] = "usage: hostsim [--python 3.12|3.6] [--strategy FILE] [--file-io 1|2|3] [--verbose]\n";
const char kQuoteServerUsage[] = "       hostsim --quote-server [--verbose]\n";
const char kTaskUsage[] = "       hostsim --task [FILE] [--restore] [--verbose]\n";

struct Options {
    std::string python = "3.12";
    std::string strategy;  // resolved; the sample strategy when not given
    std::string strategyArgument;  // as given
    int fileIO = 3;
    bool verbose = false;
    bool quoteServer = false;
    bool task = false;
    std::string taskFile;  // resolved; the sample task file when empty
    bool restore = false;
};

// False for a command line of other words, an option without its value, or --restore without --task.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool hasValue = i + 1 < argc;
        if (word == "--python" && hasValue) {
            options.python = argv[++i];
        } else if (word == "--strategy" && hasValue) {
            options.strategyArgument = argv[++i];
            options.strategy = utils::FileHelper::resolvedPath(options.strategyArgument);
        } else if (word == "--file-io" && hasValue) {
            const std::string value = argv[++i];
            if (value != "1" && value != "2" && value != "3") return false;
            options.fileIO = std::stoi(value);
        } else if (word == "--verbose") {
            options.verbose = true;
        } else if (word == "--quote-server") {
            options.quoteServer = true;
        } else if (word == "--task") {
            options.task = true;
            if (hasValue && std::string(argv[i + 1]).rfind("--", 0) != 0)
                options.taskFile = utils::FileHelper::resolvedPath(argv[++i]);
        } else if (word == "--restore") {
            options.restore = true;
        } else {
            return false;
        }
    }
    return options.task || !options.restore;
}

// A strategy engine build: its library file and the Python home it was built against.
struct Engine {
    std::string python;
    std::string file;
    std::string home;
};

const std::vector<Engine>& engines() {
    static const std::vector<Engine> all = {{"3.12", KD_ENGINE312_FILE, KD_PYTHON312_HOME},
                                            {"3.6", KD_ENGINE36_FILE, KD_PYTHON36_HOME}};
    return all;
}

std::string programFolder() {
    char path[4096] = {0};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("./hostsim");
    return exe.substr(0, exe.rfind('/'));
}

// The sample quotes and the sample strategy beside the program's folder.
std::filesystem::path samplesFolder(const std::string& programFolder) {
    return std::filesystem::path(programFolder + "/../samples").lexically_normal();
}

// The sample strategy, which hostsim runs unless told otherwise.
std::string sampleStrategyFile(const std::string& programFolder) {
    return (samplesFolder(programFolder) / "strategies" / "sample.py").string();
}

std::vector<std::string> deliverables(const std::string& listPath) {
    std::vector<std::string> names;
    std::ifstream in(listPath);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

bool isEngine(const std::string& name) {
    for (const auto& engine : engines())
        if (engine.file == name) return true;
    return false;
}

// Gives the engine its Python home and starts it, as the terminal does once per process.
bool startEngine(void* handle, const Engine& engine) {
    using SetRuntimePath = void (*)(const wchar_t*);
    using InitEnv = int (*)();
    using PythonVersion = const char* (*)();
    auto setRuntimePath = reinterpret_cast<SetRuntimePath>(dlsym(handle, "setRuntimePath"));
    auto initEnv = reinterpret_cast<InitEnv>(dlsym(handle, "initEnv"));
    // The interpreter's own version text, which sys.version shows too; found through the engine.
    auto pythonVersion = reinterpret_cast<PythonVersion>(dlsym(handle, "Py_GetVersion"));
    if (!setRuntimePath || !initEnv || !pythonVersion) {
        std::cout << "failed " << engine.file << ": it lacks the engine's entry points\n";
        return false;
    }
    const std::wstring home = std::wstring_convert<std::codecvt_utf8<wchar_t>>().from_bytes(engine.home);
    setRuntimePath(home.c_str());
    int result = -1;
    try {
        result = initEnv();
    } catch (const std::exception& e) {
        std::cout << "failed " << engine.file << ": initEnv: " << e.what() << "\n";
        return false;
    }
    std::string version = pythonVersion();
    for (char& c : version)
        if (c == '\n') c = ' ';  // 3.6 puts the compiler on a line of its own
    std::cout << engine.file << ": initEnv returned " << result << ", Python " << version << "\n";
    return result == 0;
}

// The type under which the host opens an account of the broker type for strategies.
std::string accountTypeName(int brokerType) {
    switch (brokerType) {
    case 1: return "FUTURE";
    case 2: return "STOCK";
    case 3: return "CREDIT";
    default: return {};
    }
}

// The simulated broker counter with the accounts and instruments of the counter sample, its
// accounts opened at the commander; one without them, after a message, when the sample cannot be
// read.
std::shared_ptr<se::PaperTradeCommander> openSampleCommander(const std::string& programFolder) {
    auto counter = std::make_shared<host::BrokerCounter>();
    auto commander = std::make_shared<se::PaperTradeCommander>(counter);
    host::CounterSample sample;
    std::string error;
    if (!host::readCounterSample((samplesFolder(programFolder) / "counter").string(), sample, error)) {
        std::cout << "hostsim: broker counter sample: " << error << "\n";
        return commander;
    }
    for (const auto& instrument : sample.instruments) counter->addInstrument(instrument);
    for (const auto& account : sample.accounts) commander->openAccount(account.account, accountTypeName(account.brokerType));
    for (const auto& bank : sample.banks) commander->serviceBook().bindBankAccount(bank.account, bank.bank);
    return commander;
}

// The host's channels that deliver what a strategy asks for.
std::vector<host::DeliveryChannel> deliveryChannels(se::PaperTradeCommander& commander, host::GeneralFiles& files,
                                                    host::SampleQuoteSub& quotes,
                                                    host::SampleWholeQuotes& wholeQuotes) {
    return {{"the trade commander", [&] { return commander.deliveriesAsked(); },
             [&](std::chrono::milliseconds) {
                 commander.waitUntilDelivered();
                 return true;
             }},
            {"the general files", [&] { return files.answersAsked(); },
             [&](std::chrono::milliseconds) {
                 files.waitUntilAnswered();
                 return true;
             }},
            {"the quote subscriber", [&] { return static_cast<uint64_t>(quotes.subscriptionsMade()); },
             [&](std::chrono::milliseconds limit) { return quotes.waitUntilDelivered(limit); }},
            {"the whole-market pushes", [&] { return static_cast<uint64_t>(wholeQuotes.subscriptionsMade()); },
             [&](std::chrono::milliseconds limit) { return wholeQuotes.waitUntilDelivered(limit); }}};
}

// The engine's wait for its queues; one that fails at once, after a message, when the engine
// lacks it.
host::EngineQueuesWait engineQueuesOf(void* handle) {
    using WaitForEngineQueues = bool (*)(int64_t);
    if (auto wait = reinterpret_cast<WaitForEngineQueues>(dlsym(handle, "waitForEngineQueues")))
        return [wait](std::chrono::milliseconds limit) { return wait(limit.count()); };
    std::cout << "hostsim: the strategy engine lacks waitForEngineQueues\n";
    return [](std::chrono::milliseconds) { return false; };
}

// Loads the sample index data into the index-data library and the sample formulas into the
// formula library, as the terminal's libraries hold them before a strategy runs.
void loadSampleFormulaData(const std::filesystem::path& samples) {
    std::vector<se::IndexData::Point> points;
    std::vector<se::FormulaDefinition> formulas;
    std::string error;
    if (host::readSampleIndexData((samples / "indexdata" / "values.csv").string(), points, error)) {
        utils::CSingletonT<se::IndexData>::instance()->addPoints(points);
    } else {
        std::cout << "hostsim: sample index data: " << error << "\n";
    }
    if (host::readSampleFormulas((samples / "formulas" / "formulas.csv").string(), formulas, error)) {
        for (const auto& formula : formulas) se::FormulaDispatch::getInstance()->addFormula(formula);
    } else {
        std::cout << "hostsim: sample formulas: " << error << "\n";
    }
    std::cout << "hostsim: " << points.size() << " sample index points and " << formulas.size()
              << " sample formula(s)\n";
}

// Runs the strategy file on the sample quotes as the terminal runs a strategy: the engine's
// createStrategon, the host callbacks and quote subscriber, runFormula, then the stop.
bool runStrategy(void* handle, const std::string& programFolder, const std::string& strategyFile,
                 se::PaperTradeCommander& commander) {
    using CreateStrategon = std::shared_ptr<se::IFormula> (*)(const se::RPCFormulaParam&);
    auto createStrategon = reinterpret_cast<CreateStrategon>(dlsym(handle, "createStrategon"));
    if (!createStrategon) {
        std::cout << "hostsim: the strategy engine lacks createStrategon\n";
        return false;
    }
    const std::filesystem::path samples = samplesFolder(programFolder);
    host::SampleFolder read = host::readSampleFolder(samples.string());
    for (const auto& error : read.errors) std::cout << "hostsim: sample quotes: " << error << "\n";
    std::cout << "hostsim: " << read.series.size() << " sample series from " << samples.string() << "\n";
    // The markets' trading sessions, which the engine asks for when it lays bars on a time axis.
    se::FormulaEnv::s_fGetOpenCloseList = [sessions = read.sessions](const std::string& market,
                                                                     std::map<int64_t, int64_t>& out) {
        const auto found = sessions.find(market);
        if (found != sessions.end()) out = found->second;
    };
    // The whole-market pushes of the sample ticks, at the engine's hooks for the run.
    const auto wholeQuotes = std::make_shared<host::SampleWholeQuotes>(read.series, kRealtimeInterval);
    host::SampleWholeQuotes::install(wholeQuotes);
    // The general files strategies may ask for, answered on a thread of their own.
    const auto files = std::make_shared<host::GeneralFiles>((samples / "files").string());
    host::GeneralFiles::install(files);
    // The data source's market lists, which the strategies' sector functions fall back on.
    kolm::installSectorBackend(
        std::make_shared<host::SampleSectorBackend>(programFolder + "/../datadir", read.instruments, read.sectors));
    auto quotes =
        std::make_shared<host::SampleQuoteSub>(std::move(read.series), kRealtimeInterval, std::move(read.tradingDays),
                                                std::move(read.instruments), std::move(read.financials),
                                                std::move(read.sectors.industries), std::move(read.sessions),
                                                std::move(read.sectors.members));
    quotes->setDividends(std::move(read.dividends));
    quotes->setIndexWeights(std::move(read.indexWeights));
    quotes->setRates(std::move(read.rates));
    loadSampleFormulaData(samples);
    // The data centre's reference data, and the quote source its bars and trading days come from.
    std::vector<std::string> centreErrors;
    se::DataCenter::instance().loadFolder((samples / "datacenter").string(), centreErrors);
    for (const auto& centreError : centreErrors) std::cout << "hostsim: sample data centre: " << centreError << "\n";
    kolm::setQuoteSubscriber(quotes);
    // The strategies' custom sectors, kept across runs in the runtime tree.
    std::make_shared<host::CustomSectors>(programFolder + "/../userdata/sectors")->install();
    // The strategies' key store, kept across runs in the runtime tree, and the smart-algorithm
    // parameters of the samples.
    std::make_shared<host::ScriptKeyStore>(programFolder + "/../userdata/scriptkeys.db")->install();
    std::vector<std::string> algoErrors;
    host::installSmartAlgos(host::readSampleSmartAlgos(samples.string(), algoErrors));
    for (const auto& algoError : algoErrors) std::cout << "hostsim: sample smart algorithms: " << algoError << "\n";
    // The process's subscriber, which every strategy context starts with and the cache reads through.
    se::DataRequest::setIQuoteSub(quotes);

    se::RPCFormulaParam param;
    param.m_strMarket = "SH";
    param.m_strCode = "600000";
    param.m_nPeriod = 86400000;
    param.m_strFilePath = strategyFile;
    param.m_strRequestId = "hostsim_1";
    param.m_bTradeFuncEnabled = true;  // the strategy's orders reach the trade commander
    param.m_mapFormulaArgs["period_ms"] = std::to_string(param.m_nPeriod);  // the script reads closes of its period
    // Orders and the account's valuation take their instrument's last price in the run.
    commander.setLastPriceSource([weak = std::weak_ptr<host::SampleQuoteSub>(quotes)](const std::string& market,
                                                                                   const std::string& code) {
        const auto source = weak.lock();
        return source ? source->lastPrice(market, code) : 0.0;
    });
    std::shared_ptr<se::IFormula> strategy = createStrategon(param);
    if (!strategy) {
        std::cout << "hostsim: createStrategon built no strategy for " << param.m_strFilePath << "\n";
        return false;
    }
    std::cout << "hostsim: running " << param.m_strFilePath << " on " << param.m_strCode << "." << param.m_strMarket
              << " daily\n";
    host::SampleStrategyRun run(std::move(strategy), quotes, &std::cout);
    std::string error;
    if (!run.start(error)) {
        std::cout << "hostsim: " << error << "\n";
        return false;
    }
    bool handled = run.waitForLastBar(kRunLimit, error);
    if (!handled) std::cout << "hostsim: " << error << "\n";
    // The run ends once every push, callback and answer the strategy asked for has reached it.
    if (handled && !host::drainDeliveries(deliveryChannels(commander, *files, *quotes, *wholeQuotes),
                                          engineQueuesOf(handle), kRunLimit, error)) {
        std::cout << "hostsim: " << error << "\n";
        handled = false;
    }
    std::string stopError;
    const bool released = run.stop(kReleaseLimit, stopError);
    std::cout << "hostsim: " << (released ? "the strategy stopped and was released" : stopError) << "\n";
    // The formula outputs the run's call_vba kept go with the run.
    using EraseCallVbaDataCache = void (*)(const std::string&);
    if (auto erase = reinterpret_cast<EraseCallVbaDataCache>(dlsym(handle, "eraseCallVbaDataCache"))) {
        erase(param.m_strRequestId);
    } else {
        std::cout << "hostsim: the strategy engine lacks eraseCallVbaDataCache\n";
    }
    std::cout << "hostsim: the quote subscriber holds " << quotes->subscriptionCount()
              << " subscription(s), the whole-market hook " << wholeQuotes->subscriptionCount() << "\n";
    host::SampleWholeQuotes::uninstall();
    host::GeneralFiles::uninstall();
    host::CustomSectors::uninstall();
    host::ScriptKeyStore::uninstall();
    host::uninstallSmartAlgos();
    kolm::setQuoteSubscriber(nullptr);
    kolm::installSectorBackend(nullptr);
    const std::vector<std::string> unsubscribed = commander.orderErrorUnsubscriptions();
    std::cout << "hostsim: the trade commander saw " << unsubscribed.size() << " order-error unsubscription(s)"
              << (unsubscribed.empty() ? std::string() : " (" + unsubscribed.front() + ")") << " and holds "
              << commander.liveSubscriptionCount() << " live subscription(s)\n";
    return handled && released;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = programFolder();
    Options options;
    options.strategy = sampleStrategyFile(folder);
    if (!parseOptions(argc, argv, options)) {
        std::cerr << kUsage << kQuoteServerUsage << kTaskUsage;
        return 2;
    }
    const Engine* chosen = nullptr;
    for (const auto& engine : engines())
        if (engine.python == options.python) chosen = &engine;
    if (!chosen) {
        std::cerr << "hostsim: no strategy engine for Python " << options.python << "; choose 3.12 or 3.6\n";
        return 2;
    }
    // The file arguments are resolved; from here on the host runs in its own folder.
    if (chdir(folder.c_str()) != 0) {
        std::cout << "hostsim: cannot enter its folder " << folder << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    std::cout << "hostsim: runtime " << std::filesystem::path(folder).parent_path().string() << "\n";
    // A strategy file that is not found from the folder hostsim was started in is one of the sample
    // strategies.
    const std::string sampleNamed = (samplesFolder(folder) / "strategies" / options.strategyArgument).string();
    if (!options.strategyArgument.empty() && !std::filesystem::exists(options.strategy) &&
        std::filesystem::exists(sampleNamed))
        options.strategy = sampleNamed;
    // The engine reports a script file it cannot read only in its log: the host reads it first.
    std::string script;
    if (!utils::FileHelper::open(options.strategy, script)) {
        std::cout << "hostsim: cannot read the strategy file " << options.strategy << "\n";
        return 1;
    }

    const std::string logConfig = "../config/log4cxx.properties";
    const utils::ScopedLogging logging;
    if (!utils::initLogging(logConfig)) {
        std::cout << "hostsim: cannot read " << utils::FileHelper::resolvedPath(logConfig)
                  << "; every log line goes to the console\n";
    } else if (options.verbose && !utils::setAppenderThreshold("console", utils::LOG_INFO)) {
        std::cout << "hostsim: " << utils::FileHelper::resolvedPath(logConfig)
                  << " has no console appender; --verbose changes nothing\n";
    }
    if (options.quoteServer) return host::runQuoteServer(samplesFolder(folder).string());
    if (options.task) {
        const std::string taskFile =
            options.taskFile.empty() ? (samplesFolder(folder) / "tasks" / "tasks.txt").string() : options.taskFile;
        return host::runTaskRoad(samplesFolder(folder).string(), taskFile, options.restore);
    }
    se::DataRequest::setMessageHandler(
        [](int code, const std::string& text) { std::cout << "message " << code << ": " << text << "\n"; });
    // The terminal wires the trading libraries' service locator before any of them runs.
    const auto locator = kdservice::TraderCenter::instance();
    host::wireHostServices(*locator);
    std::cout << "hostsim: services " << host::describeWiredServices(*locator) << "\n";
    const auto names = deliverables(folder + "/../config/deliverables.txt");
    size_t tried = 0, failures = 0;
    bool engineStarted = false;
    void* engineHandle = nullptr;
    for (const auto& name : names) {
        if (isEngine(name) && name != chosen->file) {
            std::cout << "skipped " << name << ": a host loads one strategy engine\n";
            continue;
        }
        ++tried;
        const std::string path = folder + "/" + name;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::cout << "failed " << name << ": " << dlerror() << "\n";
            ++failures;
            continue;
        }
        std::cout << "loaded " << name << "\n";
        if (name == chosen->file) {
            engineStarted = startEngine(handle, *chosen);
            if (!engineStarted) ++failures;
            engineHandle = handle;
        }
    }
    std::cout << "hostsim: " << tried - failures << " of " << tried << " libraries loaded\n";
    if (!engineStarted) {
        std::cout << "hostsim: the strategy engine " << chosen->file << " did not start\n";
        return 1;
    }
    // The trading interface the engine subscribes a strategy's trade pushes at; installed before
    // the engine creates the strategy, as the engine only reads it.
    const auto commander = openSampleCommander(folder);
    commander->setOrderCallListener([](const se::PaperOrderCall& call) {
        std::cout << "hostsim: trade commander: " + se::describeOrderCall(call) + "\n";
    });
    se::FormulaEnv::s_tradeCommander = commander;
    // The engine reads the policy once, when it creates its first strategy.
    utils::CSingletonT<se::FormulaManager>::instance()->setAllowPyFileIO(options.fileIO);
    const bool strategyRun = runStrategy(engineHandle, folder, options.strategy, *commander);
    return failures == 0 && strategyRun ? 0 : 1;
}
