/*
 * Keeps an INI-style text as a list of lines, each with its raw text beside the parsed section,
 * key and value, so that saving gives back comments, blank lines and order. parseLines builds such
 * a list; load and parse run it on a local vector without the lock and swap the result in under
 * m_mutex. Lookups and write go through find, which expects its caller to hold that mutex. write
 * changes the lines in memory only, and save puts them into the file whose path load remembered.
 */
#include "utils/Configuration.h"

#include "utils/FileHelper.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace utils {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kByteOrderMarkSize = sizeof kByteOrderMark - 1;

// A text shorter than the mark compares unequal, so no length check is needed.
bool startsWithByteOrderMark(const std::string& text) {
    return text.compare(0, kByteOrderMarkSize, kByteOrderMark) == 0;
}

// Dropping '\r' lets files with CRLF line ends parse like the others. Once a first non-blank
// character exists, the search for the last one cannot fail.
std::string trim(const std::string& text) {
    const char* blanks = " \t\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

Configuration::Configuration(const std::string& text, bool writable) : m_bWritable(writable) {
    parseLines(text, m_lines);  // fills the lines only when the whole text parsed
}

// Returns 0 on success, otherwise the number of the first bad line, counted from 1. A bad line
// leaves the caller's vector untouched.
size_t Configuration::parseLines(const std::string& text, std::vector<Line>& lines) {
    std::vector<Line> parsed;
    std::string section;
    size_t start = 0;
    for (size_t number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        Line line;
        line.text = text.substr(start, end - start);
        start = end + 1;

        std::string content = trim(line.text);
        // The mark is cut from the parsed content only; line.text keeps it, so save writes it
        // back.
        if (number == 1 && startsWithByteOrderMark(content)) content = trim(content.substr(kByteOrderMarkSize));
        if (content.empty() || content[0] == ';' || content[0] == '#') {
            // a comment
        } else if (content[0] == '[') {
            // A lone "[" fails here too, as its last character is not ']', so the substr below has
            // at least two characters to work on.
            if (content.back() != ']') return number;
            section = trim(content.substr(1, content.size() - 2));
            line.isSection = true;
        } else {
            // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c". An empty value
            // is accepted, an empty key is not.
            const size_t equals = content.find('=');
            if (equals == std::string::npos) return number;
            line.key = trim(content.substr(0, equals));
            if (line.key.empty()) return number;
            line.value = trim(content.substr(equals + 1));
        }
        // Comments and blank lines also get the current section, but with an empty key and
        // isSection false, so neither find nor write takes them for entries.
        line.section = section;
        parsed.push_back(std::move(line));
    }
    lines.swap(parsed);
    return 0;
}

KDError Configuration::load(const std::string& path) {
    std::string text;
    // An unreadable file still sets the path, so values written afterwards can be saved there. Bad
    // text, in contrast, leaves both the old lines and the old path in place.
    if (!FileHelper::open(path, text)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
        m_strPath = path;
        return KDError(CONFIG_UNREADABLE, "cannot read configuration file " + path);
    }
    std::vector<Line> lines;
    if (const size_t bad = parseLines(text, lines)) {
        return KDError(CONFIG_BAD_TEXT, path + ": line " + std::to_string(bad) + " is not [section] or key=value");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.swap(lines);
    m_strPath = path;
    return KDError();
}

bool Configuration::parse(const std::string& text) {
    std::vector<Line> lines;
    if (parseLines(text, lines) != 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.swap(lines);
    return true;
}

size_t Configuration::find(const std::string& section, const std::string& key) const {
    // Searching from the end makes the last of several equal keys win. The test for an empty key
    // keeps an empty argument from matching a comment or a header.
    for (size_t i = m_lines.size(); i-- > 0;)
        if (!m_lines[i].key.empty() && m_lines[i].key == key && m_lines[i].section == section) return i;
    return std::string::npos;
}

// A missing key and a key with an empty value both give an empty string.
std::string Configuration::read(const std::string& section, const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t found = find(section, key);
    return found == std::string::npos ? std::string() : m_lines[found].value;
}

int Configuration::readInt(const std::string& section, const std::string& key, int defaultValue) const {
    const std::string value = read(section, key);
    if (value.empty()) return defaultValue;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(value.c_str(), &end, 10);
    // The whole value must be a decimal number within int: "12x" and "0x10" stop strtol before the
    // end and give the default, as does an overflow.
    if (errno != 0 || *end != '\0' || number < INT_MIN || number > INT_MAX) return defaultValue;
    return static_cast<int>(number);
}

void Configuration::write(const std::string& section, const std::string& key, int value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Line line;
    line.section = section;
    line.key = key;
    line.value = std::to_string(value);
    line.text = key + "=" + line.value;
    const size_t existing = find(section, key);
    if (existing != std::string::npos) {
        // Replacing the first line would lose the byte-order mark held in its raw text, so it is
        // put in front again.
        if (existing == 0 && startsWithByteOrderMark(m_lines[0].text)) line.text.insert(0, kByteOrderMark);
        m_lines[existing] = std::move(line);
        return;
    }
    // After the last key or the header of the section; a new section goes at the end (keys of the
    // section "" at the start, before any header).
    size_t position = section.empty() ? 0 : m_lines.size();
    bool found = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        // With the lines "[a]", "x=1", "; note", "[b]", a new key of section a gets position 2,
        // directly after "x=1" and before the note.
        if (m_lines[i].section == section && (!m_lines[i].key.empty() || m_lines[i].isSection)) {
            position = i + 1;
            found = true;
        }
    }
    if (!found && !section.empty()) {
        Line header;
        header.text = "[" + section + "]";
        header.section = section;
        header.isSection = true;
        m_lines.push_back(std::move(header));
        position = m_lines.size();
    }
    if (position == 0 && !m_lines.empty() && startsWithByteOrderMark(m_lines[0].text)) {
        // The file's byte-order mark stays in front of the new first line.
        m_lines[0].text.erase(0, kByteOrderMarkSize);
        line.text.insert(0, kByteOrderMark);
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(position), std::move(line));
}

KDError Configuration::save() {
    // The lock is held through the write, so that an older state never overwrites a newer one.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bWritable) return KDError(CONFIG_READ_ONLY, "configuration is not writable");
    if (m_strPath.empty()) return KDError(CONFIG_NO_FILE, "no configuration file was loaded");
    std::string text;
    // A last line that had no line end gains one here.
    for (const Line& line : m_lines) text += line.text + "\n";
    if (!FileHelper::write(m_strPath, text))
        return KDError(CONFIG_WRITE_FAILED, "cannot write configuration file " + m_strPath);
    return KDError();
}

}  // namespace utils
