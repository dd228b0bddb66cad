#pragma once
// The line reader and the number fields shared by the readers of the sample files
// (runtime/samples/README.md): lines of CSV text, CR LF read as LF, whose errors name the file
// and the line.
#include <charconv>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>

namespace host {

// A whole decimal field: false for anything but a finite number that uses the whole text.
bool parseNumber(const std::string& text, double& value);
// A whole integer field: false for anything but an integer of the type that uses the whole text.
template <class Integer, class = std::enable_if_t<std::is_integral<Integer>::value>>
bool parseNumber(const std::string& text, Integer& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// A sample file read line by line; the line number counts from 1 at the header.
class SampleFile {
public:
    // Reads the whole file; error is set when it cannot be read.
    SampleFile(const std::string& path, std::string& error);
    bool readable() const { return m_readable; }
    // The next line without its line end; false at the end of the file.
    bool next(std::string& line);
    // Records what is wrong with the current line ("<path> line <n>: <what>"); always false.
    bool fail(const std::string& what);

private:
    std::string m_path;
    std::string& m_error;
    bool m_readable = false;
    std::istringstream m_lines;
    int m_number = 0;
};

}  // namespace host
