#pragma once
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// The one object of the process that stands in for Python's sys.stdout and sys.stderr (the
// interpreter set-up installs it; Python sees the class PythonIOWrapper). It answers as a text
// stream that can be written but not read or positioned. It has no output target: written text is
// dropped, flush does nothing and writeable answers False. Python calls the methods on
// "python_work_thread".
class PythonIOWrapper {
public:
    // Made on the first call and never destroyed. Any thread.
    static PythonIOWrapper& instance();

    void close() {}
    void detach() {}
    int fileno() const { return 0; }
    void flush() {}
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
    bool writeable() const { return false; }
    void write(const std::string& /*text*/) {}
    pybind11::list readlines() const { return pybind11::list(); }
    // Takes the text and writes nothing.
    void writelines(const std::string& /*text*/) {}
};

}  // namespace se
