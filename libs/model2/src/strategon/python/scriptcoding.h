#pragma once
// The coding comment of a strategy script and the conversion it asks for.
#include <string>

namespace se {

// The script's coding comment: the first line (lines end at carriage return, line feed or both)
// holding anything but spaces, tabs and form feeds, from its first such character on when that
// character is "#"; empty when that line is no comment or the text has no such line.
std::string firstCommentLine(const std::string& text);

// The coding name that the comment line declares, matched like the pattern
// "^[ \t\f]*#.*?coding[:=][ \t]*([-\w.]+)" ignoring case: the name after the first "coding:" or
// "coding=" that is followed by one; empty when the line declares none.
std::string declaredCoding(const std::string& commentLine);

// Converts the script text by its coding comment, in place: "utf-8" and "utf8" send it through
// the GBK-to-UTF-8 conversion that leaves UTF-8 alone, "gbk" and "gb2312" leave it to the
// interpreter, which reads the comment itself; any other name (capitals included) is logged as
// unsupported and the text stays as it is.
void safeConvertByPythonCommentCodingSpec(std::string& text);

}  // namespace se
