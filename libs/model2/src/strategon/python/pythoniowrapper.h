#pragma once
#include "python/pythonstdioredirect.h"

#include <boost/thread/shared_mutex.hpp>
#include <boost/weak_ptr.hpp>
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// The one object of the process that stands in for Python's sys.stdout and sys.stderr (the
// interpreter set-up installs it; Python sees the class PythonIOWrapper). It answers as a text
// stream that can be written but not read or positioned, and passes what Python writes to its
// target, the output buffer of the strategy whose script runs. Without a target, or when the
// target's strategy is gone, written text is dropped, flush does nothing and writeable answers
// False. Python calls the methods on "python_work_thread"; each takes the target lock shared.
class PythonIOWrapper {
public:
    // Made on the first call and never destroyed. Any thread.
    static PythonIOWrapper& instance();

    PythonIOWrapper() = default;
    // A copy has a lock of its own and the same target.
    PythonIOWrapper(const PythonIOWrapper& other);
    PythonIOWrapper& operator=(const PythonIOWrapper&) = delete;

    // Makes the strategy's buffer the target; every operation that runs a strategy's script calls
    // it first. Takes the target lock exclusively.
    void setTarget(boost::weak_ptr<PythonStdIoRedirect> target);

    void close() {}
    void detach() {}
    int fileno() const { return 0; }
    // Delivers the target's pending text when nobody else holds its buffer.
    void flush();
    bool isatty() const { return false; }
    std::string read() const { return std::string(); }
    std::string read(int /*size*/) const { return std::string(); }
    bool readable() const { return false; }
    std::string readline() const { return std::string(); }
    std::string readline(int /*size*/) const { return std::string(); }
    int seek(int /*offset*/, int /*whence*/) const { return 0; }
    bool seekable() const { return false; }
    int tell() const { return 0; }
    void truncate(int /*size*/) {}
    void truncate() {}
    // True while a target is set and its strategy lives.
    bool writeable() const;
    void write(const std::string& text);
    pybind11::list readlines() const { return pybind11::list(); }
    // Takes the text and writes nothing.
    void writelines(const std::string& /*text*/) {}

private:
    boost::shared_ptr<PythonStdIoRedirect> target() const;

    mutable boost::shared_mutex m_targetLock;
    boost::weak_ptr<PythonStdIoRedirect> m_target;
};

}  // namespace se
