#pragma once
// INI configuration, shared between its users through a shared pointer.
//
// The dialect: a "[name]" line opens a section; a "key=value" line sets a key of the current
// section (blanks around the key and the value are dropped; the value is the rest of the line);
// blank lines and lines starting with ';' or '#' are comments. Keys before the first section belong
// to the section "". Names compare exactly (case matters); of a repeated key the last one counts.
// Writing a key changes only that key's line, so comments and order survive a save.
//
// Every operation is thread-safe (one lock per object).
#include "utils/KDError.h"

#include <mutex>
#include <string>
#include <vector>

namespace utils {

enum EConfigurationError : int {
    CONFIG_UNREADABLE = 1,  // load: the file cannot be read
    CONFIG_BAD_TEXT,        // load: a line is not of the dialect
    CONFIG_NO_FILE,         // save: nothing was loaded
    CONFIG_READ_ONLY,       // save: constructed not writable
    CONFIG_WRITE_FAILED,    // save: the file cannot be written
};

class Configuration {
public:
    // text: INI text parsed at once (an empty or unparsable text gives an empty configuration);
    // writable: whether save() may write the loaded file back.
    Configuration(const std::string& text, bool writable);
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    // Reads and parses the file; save() then writes to it. A file that cannot be read leaves the
    // configuration empty (save() creates the file); a file that does not parse changes nothing.
    KDError load(const std::string& path);

    // Replaces the contents with the parsed text; false, with nothing changed, when a line is not
    // of the dialect.
    bool parse(const std::string& text);

    std::string read(const std::string& section, const std::string& key) const;  // "" when absent
    // The value as a decimal int; the default when absent or not a whole number in int range.
    int readInt(const std::string& section, const std::string& key, int defaultValue) const;

    // Sets the key, adding the section and the key when they are absent.
    void write(const std::string& section, const std::string& key, int value);

    // Writes the contents back to the loaded file, atomically (temporary file, then rename).
    KDError save();

private:
    struct Line {
        std::string text;     // as read, for writing back
        std::string section;  // the section the line lies in
        std::string key;      // empty for a section line or a comment
        std::string value;
        bool isSection = false;
    };

    // The line number (from 1) of the first line not of the dialect, or 0 when all parsed.
    static size_t parseLines(const std::string& text, std::vector<Line>& lines);
    // The index of the key's last line, or npos.
    size_t find(const std::string& section, const std::string& key) const;

    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
    std::string m_strPath;
    bool m_bWritable;
};

}  // namespace utils
