#include "data/encoding.h"

#include <iconv.h>
#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cwctype>

namespace encoding {
namespace {

// One conversion descriptor for the length of one call; iconv keeps shift state in it.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            throw EncodingError(std::string("iconv cannot convert from ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; returns false at the first byte it cannot convert,
    // leaving `in` pointing at it.
    bool run(std::string_view& in, std::string& out) {
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
                in = std::string_view(src, srcLeft);
                return false;
            }
        }
        in = {};
        return true;
    }

private:
    iconv_t m_cd;
};

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the UTF-8 sequence that starts with `lead`, 1 for a stray byte.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

// The one byte the code page leaves undefined is shown as this character, and only it is
// read back as that byte, so no byte turns into another on its way through the screen.
constexpr unsigned char kUndefinedByte = 0x98;
constexpr std::string_view kUndefinedUtf8 = "\xEF\xBF\xBD";  // U+FFFD

// UTF-8 to Windows-1251; at a character the code page lacks, `lost` decides: it appends what
// stands for it and returns true, or returns false to give up.
template <typename Lost>
bool convertFromUtf8(std::string_view utf8, std::string& out, Lost lost) {
    Converter conv("CP1251", "UTF-8");
    out.reserve(utf8.size());
    while (!conv.run(utf8, out)) {
        if (utf8.substr(0, kUndefinedUtf8.size()) == kUndefinedUtf8) {
            out += static_cast<char>(kUndefinedByte);
            utf8.remove_prefix(kUndefinedUtf8.size());
            continue;
        }
        if (!lost(out)) {
            return false;
        }
        // One stand-in per character: the lead byte and only the continuation bytes after it.
        const std::size_t length = sequenceLength(static_cast<unsigned char>(utf8.front()));
        std::size_t skip = 1;
        while (skip < length && skip < utf8.size() &&
               (static_cast<unsigned char>(utf8[skip]) & 0xC0) == 0x80) {
            ++skip;
        }
        utf8.remove_prefix(skip);
    }
    return true;
}

bool isUtf8Name(std::string_view charset) {
    return charset == "UTF-8" || charset == "utf-8" || charset == "UTF8" || charset == "utf8";
}

}  // namespace

std::string toUtf8(std::string_view cp1251) {
    Converter conv("UTF-8", "CP1251");
    std::string out;
    out.reserve(cp1251.size() * 2);
    while (!conv.run(cp1251, out)) {
        out += kUndefinedUtf8;
        cp1251.remove_prefix(1);
    }
    return out;
}

std::optional<std::string> fromUtf8(std::string_view utf8) {
    std::string out;
    if (!convertFromUtf8(utf8, out, [](std::string&) { return false; })) {
        return std::nullopt;
    }
    return out;
}

std::string fromUtf8Lossy(std::string_view utf8) {
    std::string out;
    convertFromUtf8(utf8, out, [](std::string& o) {
        o += '?';
        return true;
    });
    return out;
}

std::string toCp1251Lossy(std::string_view text, const char* charset) {
    if (isUtf8Name(charset)) {
        return fromUtf8Lossy(text);
    }
    // Any other encoding goes by way of UTF-8; a byte it does not hold becomes "?".
    std::string utf8;
    try {
        Converter conv("UTF-8", charset);
        while (!conv.run(text, utf8)) {
            utf8 += '?';
            text.remove_prefix(1);
        }
    } catch (const EncodingError&) {
        utf8.assign(text);
    }
    return fromUtf8Lossy(utf8);
}

char32_t codePointOf(char cp1251Byte) {
    const std::string utf8 = toUtf8(std::string_view(&cp1251Byte, 1));
    const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
    switch (sequenceLength(u[0])) {
        case 1:
            return u[0];
        case 2:
            return (char32_t(u[0] & 0x1F) << 6) | (u[1] & 0x3F);
        default:
            return (char32_t(u[0] & 0x0F) << 12) | (char32_t(u[1] & 0x3F) << 6) | (u[2] & 0x3F);
    }
}

std::optional<char> byteOf(char32_t codePoint) {
    std::string utf8;
    appendUtf8(utf8, codePoint);
    const auto bytes = fromUtf8(utf8);
    if (!bytes || bytes->size() != 1) {
        return std::nullopt;
    }
    return (*bytes)[0];
}

char32_t upperCodePoint(char32_t codePoint) {
    // The C.UTF-8 locale ships inside glibc, so the mapping does not depend on what
    // locales the machine has installed or on the process's own locale.
    const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) {
        throw EncodingError("the C.UTF-8 locale is not available");
    }
    const auto up = static_cast<char32_t>(towupper_l(static_cast<wint_t>(codePoint), loc));
    freelocale(loc);
    return up;
}

}  // namespace encoding
