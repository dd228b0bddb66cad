// Loading a strategy's script: the module it runs in, its arguments and functions, and the reports
// of Python errors.
#include "enginelog.h"
#include "feedwell/Decrypt.h"
#include "motorlib/DataRequest.h"
#include "motorlib/FormulaEnv.h"
#include "motorlib/ScriptKeys.h"
#include "python/processmodules.h"
#include "python/pythoniowrapper.h"
#include "python/pythontraceback.h"
#include "python/scriptcoding.h"
#include "python/strategon.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kFileNotOpened = -544;
constexpr int kLoadFailed = -1;
const char* const kContextModuleName = "_PyContextInfo";

// _PyContextInfo once the first load has imported it and shared the engine's namespace with it;
// kept for the life of the interpreter. "python_work_thread" only.
const py::module_* g_contextModule = nullptr;

const py::module_& contextModule() {
    if (g_contextModule) return *g_contextModule;
    py::module_ module = py::module_::import(kContextModuleName);
    const py::module_& main = importProcessModules().main;
    py::dict namespaceOfModule = module.attr("__dict__");
    namespaceOfModule.attr("update")(main.attr("__dict__"));
    if (py::hasattr(module, "get_trading_calendar")) main.attr("get_trading_calendar") = module.attr("get_trading_calendar");
    g_contextModule = new py::module_(std::move(module));
    return *g_contextModule;
}

// Runs source as the file fileName in the namespace (globals and locals), so that tracebacks name
// that file. The interpreter reads the bytes as they are, honouring a coding comment; a Python
// error leaves as error_already_set.
void runInNamespace(const std::string& source, const std::string& fileName, const py::dict& scope) {
    // The C interface reads up to the first NUL and would run what stands before it silently.
    if (source.find('\0') != std::string::npos) throw py::value_error("source code string cannot contain null bytes");
    const py::object code = py::reinterpret_steal<py::object>(Py_CompileString(source.c_str(), fileName.c_str(), Py_file_input));
    if (!code) throw py::error_already_set();
    PyObject* result = PyEval_EvalCode(code.ptr(), scope.ptr(), scope.ptr());
    if (!result) throw py::error_already_set();
    Py_DECREF(result);
}

// The folder and the file name of a script path; the separator is "/" or "\" (paths written on
// Windows). A path without one is both.
std::pair<std::string, std::string> splitScriptPath(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return {path, path};
    return {path.substr(0, separator), path.substr(separator + 1)};
}

// The script's file name without its ".py" extension.
std::string scriptBaseName(const std::string& fileName) {
    return fileName.substr(0, fileName.size() < 3 ? 0 : fileName.size() - 3);
}

// The last part of the request id split at "_" (a run of separators counts as one).
std::string requestIdSuffix(const std::string& requestId) {
    std::vector<std::string> parts;
    boost::split(parts, requestId, boost::is_any_of("_"), boost::token_compress_on);
    return parts.empty() ? requestId : parts.back();
}

// An optional sign and decimal digits only, in the int64 range.
bool parseWholeNumber(const std::string& value, int64_t& number) {
    size_t start = (!value.empty() && (value[0] == '+' || value[0] == '-')) ? 1 : 0;
    if (start == value.size()) return false;
    for (size_t i = start; i < value.size(); ++i)
        if (value[i] < '0' || value[i] > '9') return false;
    const char* first = value.data() + (value[0] == '+' ? 1 : 0);
    const auto parsed = std::from_chars(first, value.data() + value.size(), number);
    return parsed.ec == std::errc() && parsed.ptr == value.data() + value.size();
}

// A decimal floating-point number as a whole: optional sign, digits around one ".", at least one
// digit, an optional exponent with digits; within the range of double.
bool parseDecimalNumber(const std::string& value, double& number) {
    size_t i = (!value.empty() && (value[0] == '+' || value[0] == '-')) ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    for (; i < value.size(); ++i) {
        if (value[i] >= '0' && value[i] <= '9') {
            ++digits;
        } else if (value[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i < value.size() && (value[i] == 'e' || value[i] == 'E')) {
        size_t exponent = i + 1;
        if (exponent < value.size() && (value[exponent] == '+' || value[exponent] == '-')) ++exponent;
        const size_t exponentDigits = exponent;
        while (exponent < value.size() && value[exponent] >= '0' && value[exponent] <= '9') ++exponent;
        if (exponent == exponentDigits) return false;
        i = exponent;
    }
    if (i != value.size()) return false;
    const char* first = value.data() + (value[0] == '+' ? 1 : 0);
    const auto parsed = std::from_chars(first, value.data() + value.size(), number, std::chars_format::general);
    return parsed.ec == std::errc() && parsed.ptr == value.data() + value.size();
}

}  // namespace

std::string Strategon::scriptKey() const {
    return getPassword(scriptBaseName(splitScriptPath(m_strFilePath).second));
}

int Strategon::loadFile(const std::string& path, const std::string& key) {
    std::string content;
    if (!utils::FileHelper::open(path, content)) {
        KD_LOG_ERROR(engineLogger(), "open {} failed!", path);
        return kFileNotOpened;
    }
    KD_LOG_DEBUG(engineLogger(), "before decrypted:\n{}", content);
    std::string text = decryptWithKey(key, content);

    boost::lock_guard<FormulaLock> lock(m_formulaLock);
    try {
        const auto folderAndFile = splitScriptPath(path);
        const std::string& fileName = folderAndFile.second;
        m_strScriptName = scriptBaseName(fileName);
        m_strModuleName = "_M_" + m_strScriptName + "_" + requestIdSuffix(m_strRequestId);
        PythonIOWrapper::instance().setTarget(m_pStdIoRedirect);

        py::list modulePath = importProcessModules().sys.attr("path");
        const py::str folder(folderAndFile.first);
        if (!modulePath.contains(folder)) modulePath.append(folder);

        const py::module_& contextInfoModule = contextModule();
        m_pyResumeContextInfo = WorkThreadObject(contextInfoModule.attr("resume_context_info"));
        // No script runs without the guard of the process.
        std::string guardFailure;
        if (!importHook(guardFailure)) throw std::runtime_error("the script guard cannot be installed: " + guardFailure);

        // A module of its own, outside sys.modules: every load starts from a fresh namespace.
        py::module_ module = py::reinterpret_steal<py::module_>(PyModule_New(m_strModuleName.c_str()));
        if (!module) throw py::error_already_set();
        m_pyModule = WorkThreadObject(module);
        py::dict scope = module.attr("__dict__");
        scope["__builtins__"] = py::reinterpret_borrow<py::object>(PyEval_GetBuiltins());
        runInNamespace("from _PyContextInfo import *;", "<string>", scope);
        loadArgvs();
        safeConvertByPythonCommentCodingSpec(text);
        runInNamespace(text, path, scope);

        // Python refers to the strategy's own context without owning it.
        py::object native = py::cast(&m_contextInfo, py::return_value_policy::reference);
        m_pyContext = WorkThreadObject(contextInfoModule.attr("__PyContext")(native));

        const std::pair<const char*, WorkThreadObject*> functions[] = {{"init", &m_pyInit},
                                                                        {"before_init", &m_pyBeforeInit},
                                                                        {"after_init", &m_pyAfterInit},
                                                                        {"stop", &m_pyStop},
                                                                        {"handlebar", &m_pyHandlebar}};
        for (const auto& function : functions)
            if (py::hasattr(module, function.first)) *function.second = WorkThreadObject(module.attr(function.first));
        return 0;
    } catch (const py::error_already_set& error) {
        m_bFinished = true;
        const std::string message = fetchError(error, false);
        KD_LOG_WARN(engineLogger(), "[strategon] loadFile {} pyerror! msg: {}", m_strScriptName, message);
        DataRequest::sendMessage(kScriptErrorMessage, message);
        sendOutputInfo(message, STD_DATA_ERROR);
    } catch (const std::exception& error) {
        m_bFinished = true;
        const std::string message = error.what();
        KD_LOG_WARN(engineLogger(), "[strategon] loadFile {} error! msg: {}", m_strScriptName, message);
        DataRequest::sendMessage(kScriptErrorMessage, message);
        sendOutputInfo(message, STD_DATA_ERROR);
    } catch (...) {
        m_bFinished = true;
        KD_LOG_WARN(engineLogger(), "[strategon] loadFile {} {}!", m_strScriptName, "Unknown error");
        sendOutputInfo("Unknown error", STD_DATA_ERROR);
    }
    return kLoadFailed;
}

bool Strategon::loadRunScript(const std::string& key) {
    const int result = loadFile(m_strFilePath, key);
    if (result == kFileNotOpened) {
        // A run without its script has failed: the host learns it as it learns any load failure.
        m_bFinished = true;
        const std::string message = "open " + m_strFilePath + " failed!";
        DataRequest::sendMessage(kScriptErrorMessage, message);
        sendOutputInfo(message, STD_DATA_ERROR);
    }
    return result == 0;
}

void Strategon::loadArgvs() {
    if (!m_pyModule) return;
    std::string logText;
    logText.reserve(256);
    const auto set = [&](const std::string& name, const std::string& value) {
        logText += name + ":" + value + ",";
        setModuleArg(name, value);
    };
    for (const auto& argument : m_mapFormulaArgs) set(argument.first, argument.second);
    for (const auto& argument : FormulaEnv::s_defaultFormulaArgs)
        if (m_mapFormulaArgs.find(argument.first) == m_mapFormulaArgs.end()) set(argument.first, argument.second);
    if (!logText.empty())
        KD_LOG_INFO(engineLogger(), "Strategon::loadArgvs requestID:{}, argvs:[{}]", m_strRequestId, logText);
}

void Strategon::setModuleArg(const std::string& name, const std::string& value) {
    py::object converted;
    if (value.find('.') == std::string::npos) {
        int64_t number = 0;
        if (name != "account" && name != "strategyRemark" && parseWholeNumber(value, number))
            converted = py::int_(static_cast<long long>(number));
        else
            converted = py::str(value);
    } else {
        double number = 0;
        if (parseDecimalNumber(value, number))
            converted = py::float_(number);
        else
            converted = py::str(value);
    }
    py::setattr(m_pyModule.get(), py::str(name), converted);
}

std::string Strategon::fetchError(const py::error_already_set& error, bool) {
    const std::string message = error.what();
    const std::string stackTrace = formatTraceback(error);
    KD_LOG_WARN(engineLogger(), "[strategon] {} run script failed!, msg: {}", m_strRequestId, message);
    sendOutputInfo(message, STD_DATA_ERROR);
    if (!stackTrace.empty()) {
        sendOutputInfo(stackTrace, STD_DATA_ERROR);
        KD_LOG_WARN(engineLogger(), "[strategon] stacktrace: {}", stackTrace);
    }
    return message;
}

}  // namespace se
