#include "utils/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace utils {
namespace {

// One conversion descriptor per thread and direction: an iconv_t must not be used by two threads
// at once, and opening one per call is slow.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != invalid()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The whole text converted into out; false (out unspecified) on any invalid or incomplete input.
    bool convert(const std::string& in, std::string& out) {
        if (m_cd == invalid()) return false;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        out.assign(in.size() * 2 + 16, '\0');
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        size_t done = 0;
        while (inLeft > 0) {
            char* outPtr = &out[done];
            size_t outLeft = out.size() - done;
            const size_t result = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            done = out.size() - outLeft;
            if (result != static_cast<size_t>(-1)) break;
            if (errno != E2BIG) return false;  // EILSEQ or EINVAL: not convertible
            out.resize(out.size() * 2);
        }
        out.resize(done);
        return true;
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t m_cd;
};

Converter& gbkToUtf8() {
    thread_local Converter converter("UTF-8", "GBK");
    return converter;
}

Converter& utf8ToGbk() {
    thread_local Converter converter("GBK", "UTF-8");
    return converter;
}

// How a text reads as UTF-8; Ambiguous is the GBK look-alike that the header describes.
enum class Utf8Form {
    Ascii,
    Utf8,       // valid, and plainly UTF-8
    Ambiguous,  // valid, but possibly GBK (see above)
    Invalid,
};

Utf8Form classifyUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    bool ascii = true;
    bool plainlyUtf8 = false;
    while (p < end) {
        const unsigned char c = *p;
        size_t length = 0;
        uint32_t value = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            value = c & 0x07;
        } else {
            return Utf8Form::Invalid;
        }
        if (static_cast<size_t>(end - p) < length) return Utf8Form::Invalid;
        for (size_t i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return Utf8Form::Invalid;
            value = (value << 6) | (p[i] & 0x3F);
        }
        // No overlong forms, surrogates or values past U+10FFFF.
        if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000) || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF))
            return Utf8Form::Invalid;
        ascii = false;
        if (length > 2 || value <= 0x24F) plainlyUtf8 = true;
        p += length;
    }
    if (ascii) return Utf8Form::Ascii;
    return plainlyUtf8 ? Utf8Form::Utf8 : Utf8Form::Ambiguous;
}

}  // namespace

bool safeGbk2Utf8(std::string& text) {
    const Utf8Form form = classifyUtf8(text);
    if (form == Utf8Form::Ascii || form == Utf8Form::Utf8) return true;
    std::string converted;
    if (!gbkToUtf8().convert(text, converted)) return form == Utf8Form::Ambiguous;
    text.swap(converted);
    return true;
}

bool safeUtf82Gbk(std::string& text) {
    const Utf8Form form = classifyUtf8(text);
    if (form == Utf8Form::Ascii) return true;
    std::string converted;
    if (form == Utf8Form::Invalid) return false;
    if (form == Utf8Form::Ambiguous && gbkToUtf8().convert(text, converted)) return false;  // GBK already
    if (!utf8ToGbk().convert(text, converted)) return false;
    text.swap(converted);
    return true;
}

std::string gbk2utf8(const std::string& text) {
    std::string converted;
    return gbkToUtf8().convert(text, converted) ? converted : text;
}

}  // namespace utils
