#pragma once
// Conversion between GBK, the code page of the terminal's files, paths and outside libraries, and
// UTF-8, the encoding of texts inside the system and of scripts. A conversion never loses a text:
// when the bytes cannot be converted, the text is left exactly as it was.
#include <string>

namespace utils {

//
// Some GBK texts are valid UTF-8 as well ("系统" in GBK, CF B5 CD B3, reads as two Greek letters).
// Chinese in UTF-8 always takes three-byte sequences, so a valid UTF-8 text whose non-ASCII
// characters are all two-byte letters beyond the Latin range (above U+024F: Greek, Cyrillic, ...)
// and that is valid GBK too is taken for GBK by both functions below.

// GBK to UTF-8 in place. A text that is already UTF-8 (plain ASCII included) is left untouched;
// so is a text valid in neither encoding. True when the text is UTF-8 afterwards.
bool safeGbk2Utf8(std::string& text);

// UTF-8 to GBK in place. A text that is not UTF-8 (GBK already, or neither), or holds a character
// GBK lacks, is left untouched. True when it was converted (or is plain ASCII).
bool safeUtf82Gbk(std::string& text);

// The GBK text converted to UTF-8 (no test for UTF-8 first); an unchanged copy when the text is
// not valid GBK.
std::string gbk2utf8(const std::string& text);

}  // namespace utils
