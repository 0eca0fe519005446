/*
 * Case-insensitive comparison, search and hashing of Windows-1251 text all read one 256-entry
 * table, built on first use, that maps each byte to its upper-case byte. The case-ignoring
 * searches upper-case both texts and pass them to posOf, whose results count from 1, so 0 always
 * means not found.
 */
#include "data/text.h"

#include <array>

#include "data/encoding.h"

namespace text {
namespace {

// Every byte first maps to itself, so a byte with no case, or whose upper case has no byte in the
// code page, stays unchanged.
std::array<unsigned char, 256> buildUpperTable() {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[b] = static_cast<unsigned char>(b);
    }
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const char32_t cp = encoding::codePointOf(c);
        const char32_t up = encoding::upperCodePoint(cp);
        if (up == cp) {
            continue;
        }
        if (const auto byte = encoding::byteOf(up)) {
            table[b] = static_cast<unsigned char>(*byte);
        }
    }
    return table;
}

}  // namespace

const std::array<unsigned char, 256>& upperTable() {
    // The local static is built on the first call only, and C++ makes that initialisation
    // thread-safe.
    static const std::array<unsigned char, 256> table = buildUpperTable();
    return table;
}

char upperChar(char c) {
    return static_cast<char>(upperTable()[static_cast<unsigned char>(c)]);
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = upperChar(c);
    }
    return out;
}

// Example: posOf("b", "abc") finds index 1 and returns 2; the added 1 keeps 0 free for absent.
std::size_t posOf(std::string_view needle, std::string_view haystack) {
    if (needle.empty()) {
        return 0;
    }
    const auto at = haystack.find(needle);
    return at == std::string_view::npos ? 0 : at + 1;
}

bool contains(std::string_view haystack, std::string_view needle) {
    return posOf(needle, haystack) != 0;
}

std::size_t posOfIgnoringCase(std::string_view needle, std::string_view haystack) {
    return posOf(upper(needle), upper(haystack));
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    return posOfIgnoringCase(needle, haystack) != 0;
}

// Compares through the table without upper-case copies; texts of different byte length never
// match.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    const auto& upper = upperTable();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper[static_cast<unsigned char>(a[i])] != upper[static_cast<unsigned char>(b[i])]) {
            return false;
        }
    }
    return true;
}

}  // namespace text
