/*
 * Parses text into a 32-bit integer: leading spaces, an optional sign, then decimal digits or
 * hexadecimal ones after "$", "x", "X" or "0x". Any other text throws ConversionError, which names
 * the text. The file also formats integers and adds them with clamping.
 */
#include "data/intconv.h"

#include <limits>

namespace {

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string when optimising.
std::string conversionMessage(std::string_view text) {
    std::string message = "'";
    message.append(text).append("' is not a valid integer value");
    return message;
}

// Gives 0..15, or -1 for any other character, which strToInt treats as a bad digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error(conversionMessage(text)) {}

std::int32_t strToInt(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Nothing after the spaces, sign or mark, as in "", " -" or "$", is not a number.
    if (i == s.size()) {
        throw ConversionError(s);
    }
    std::uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const int digit = hex ? hexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (digit < 0) {
            throw ConversionError(s);
        }
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps the 64-bit value from overflowing and caps the magnitude
        // at 2^32-1.
        if (value > 0xFFFFFFFFull) {
            throw ConversionError(s);
        }
    }
    // Hex fills all 32 bits as written, so "$FFFFFFFF" gives -1, and a minus wraps around, so
    // "-$1" also gives -1.
    if (hex) {
        const auto bits = static_cast<std::uint32_t>(value);
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    // Decimal allows down to -2147483648 but only up to 2147483647.
    const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (value > limit) {
        throw ConversionError(s);
    }
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                    : static_cast<std::int32_t>(value);
}

std::string intToStr(std::int64_t n) {
    return std::to_string(n);
}

std::int32_t saturatingAdd(std::int32_t a, std::int32_t b) {
    // The sum cannot overflow in 64 bits, so 2147483647 + 1 clamps to 2147483647.
    const std::int64_t sum = std::int64_t{a} + b;
    if (sum > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (sum < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(sum);
}
