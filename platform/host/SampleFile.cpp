/*
 * Holds the strict decimal parser and the line reader that loads a whole sample file into memory
 * and walks through it.
 */
#include "SampleFile.h"

#include "utils/FileHelper.h"

#include <cmath>

namespace host {

bool parseNumber(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // from_chars stops at the first unusable character, so "1.5x" fails the end check; it also
    // accepts "inf" and "nan", which isfinite turns away.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

SampleFile::SampleFile(const std::string& path, std::string& error) : m_path(path), m_error(error) {
    std::string content;
    m_readable = utils::FileHelper::open(path, content);
    if (!m_readable) error = path + ": cannot be read";
    m_lines.str(content);
}

bool SampleFile::next(std::string& line) {
    if (!std::getline(m_lines, line)) return false;
    ++m_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool SampleFile::fail(const std::string& what) {
    m_error = m_path + " line " + std::to_string(m_number) + ": " + what;
    return false;
}

}  // namespace host
