#pragma once
// The line reader and the number fields shared by the readers of the sample files
// (runtime/samples/README.md): lines of CSV text, CR LF read as LF, whose errors name the file
// and the line.
#include "utils/StringHelper.h"

#include <charconv>
#include <cstddef>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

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

// Calls read with the fields of every line of the file after its header (the header line
// exactly; empty lines skipped); a line must have `count` fields, none empty but the last
// `optional` ones. read may return a text saying what is wrong with the line, empty when nothing
// is. False, with error naming the file and the line, at the first line that breaks a rule.
template <class Read>
bool readRows(const std::string& path, const std::string& header, size_t count, size_t optional, std::string& error,
              Read read) {
    SampleFile lines(path, error);
    if (!lines.readable()) return false;
    std::string line;
    if (!lines.next(line) || line != header) return lines.fail("the header must be \"" + header + "\"");
    while (lines.next(line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        utils::split(fields, line, ",");
        if (fields.size() != count)
            return lines.fail(std::to_string(count) + " fields expected, " + std::to_string(fields.size()) + " found");
        for (size_t i = 0; i + optional < count; ++i)
            if (fields[i].empty()) return lines.fail("field " + std::to_string(i + 1) + " is empty");
        if constexpr (std::is_void<decltype(read(fields))>::value) {
            read(fields);
        } else {
            const std::string wrong = read(fields);
            if (!wrong.empty()) return lines.fail(wrong);
        }
    }
    return true;
}

}  // namespace host
