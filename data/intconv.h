#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

/// Raised when a text holds no 32-bit integer; the message names the text.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string_view text);
};

/// Leading spaces, an optional sign, then decimal digits or hexadecimal ones after
/// "$", "x", "X", "0x" or "0X" (hexadecimal from 80000000 up wraps to negative).
std::int32_t strToInt(std::string_view s);
std::string intToStr(std::int64_t n);

/// Sum clamped to the 32-bit range, for scores and points.
std::int32_t saturatingAdd(std::int32_t a, std::int32_t b);
