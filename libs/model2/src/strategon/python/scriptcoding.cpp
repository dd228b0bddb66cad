/*
 * Reads the coding that a script declares in its first comment and converts the script text
 * accordingly. The text goes through firstCommentLine, then declaredCoding, and the resulting name
 * decides whether the text is converted in place, left alone or left alone with a warning.
 */
#include "python/scriptcoding.h"

#include "enginelog.h"
#include "utils/Encoding.h"
#include "utils/Log.h"

#include <cctype>
#include <cstring>

namespace se {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
// The characters of [-\w.] in the pattern's ECMAScript sense: ASCII letters, digits, "_", "-", ".".
bool isCodingNameChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '-' || c == '.';
}
// The word must be given in lower case, as only the text is folded. The length check keeps the
// loop inside the text.
bool equalsIgnoringCase(const std::string& text, size_t at, const char* word) {
    const size_t length = std::strlen(word);
    if (at + length > text.size()) return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    return true;
}

}  // namespace

// Blank lines before the comment are skipped, but any other text before it means that there is
// none.
std::string firstCommentLine(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (isBlank(text[pos]) || isLineEnd(text[pos]))) ++pos;
        if (pos == text.size()) break;
        if (text[pos] != '#') return std::string();
        size_t end = pos;
        while (end < text.size() && !isLineEnd(text[end])) ++end;
        return text.substr(pos, end - pos);
    }
    return std::string();
}

// For "# -*- coding: gbk -*-" the word is found at 6, the colon at 12 and the name from 14 to 16,
// giving "gbk".
std::string declaredCoding(const std::string& commentLine) {
    size_t pos = 0;
    while (pos < commentLine.size() && isBlank(commentLine[pos])) ++pos;
    if (pos == commentLine.size() || commentLine[pos] != '#') return std::string();
    // Each "coding" after the "#", leftmost first, as the lazy ".*?" tries them.
    for (size_t at = pos + 1; at < commentLine.size(); ++at) {
        if (!equalsIgnoringCase(commentLine, at, "coding")) continue;
        size_t next = at + 6;
        // The sign must follow the word directly; otherwise the search goes on to a later
        // "coding".
        if (next >= commentLine.size() || (commentLine[next] != ':' && commentLine[next] != '=')) continue;
        ++next;
        while (next < commentLine.size() && (commentLine[next] == ' ' || commentLine[next] == '\t')) ++next;
        size_t end = next;
        while (end < commentLine.size() && isCodingNameChar(commentLine[end])) ++end;
        if (end > next) return commentLine.substr(next, end - next);
    }
    return std::string();
}

void safeConvertByPythonCommentCodingSpec(std::string& text) {
    const std::string coding = declaredCoding(firstCommentLine(text));
    if (coding.empty()) return;
    // Only these two spellings lead to a conversion; text declared as gbk or gb2312 stays as it
    // is.
    if (coding == "utf-8" || coding == "utf8") {
        utils::safeGbk2Utf8(text);
    } else if (coding != "gbk" && coding != "gb2312") {
        KD_LOG_WARN(engineLogger(), "Unsupported coding: {}", coding);
    }
}

}  // namespace se
