#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The boundary between our Windows-1251 bytes and the UTF-8 of the screen and the terminal.
namespace encoding {

class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Windows-1251 to UTF-8. The one byte the code page leaves undefined, 0x98, becomes
/// U+FFFD, the character that stands for one that cannot be shown; U+FFFD comes back as 0x98.
std::string toUtf8(std::string_view cp1251);

/// UTF-8 to Windows-1251; nullopt when the text holds a character the code page lacks
/// or is not valid UTF-8.
std::optional<std::string> fromUtf8(std::string_view utf8);

/// As fromUtf8, but a character the code page lacks becomes "?" (for text typed on screen).
std::string fromUtf8Lossy(std::string_view utf8);

/// Text in the named encoding (as the locale names it) to Windows-1251; a character the code
/// page lacks becomes "?".
std::string toCp1251Lossy(std::string_view text, const char* charset);

char32_t codePointOf(char cp1251Byte);
std::optional<char> byteOf(char32_t codePoint);
char32_t upperCodePoint(char32_t codePoint);

}  // namespace encoding
