#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// All text is Windows-1251 bytes held in std::string; lengths are byte counts.
namespace text {

/// Upper case of one Windows-1251 byte, by the code page's own letters.
char upperChar(char c);
/// The same mapping as a table by byte value, for loops over many bytes.
const std::array<unsigned char, 256>& upperTable();
std::string upper(std::string_view s);

// The hash of a text ignoring case: FNV-1a over its upper-case bytes, then a finish, since
// FNV leaves the high bits poorly mixed. A loop that scans the text anyway builds it a byte at
// a time: from kHashStart, hashStep with each byte's upper case, then hashFinish.
inline constexpr std::uint64_t kHashStart = 0xcbf29ce484222325u;
constexpr std::uint64_t hashStep(std::uint64_t h, unsigned char upperByte) {
    return (h ^ upperByte) * 0x100000001b3u;
}
constexpr std::uint64_t hashFinish(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdu;
    h ^= h >> 33;
    return h;
}
inline std::uint64_t hashIgnoringCase(std::string_view s) {
    const auto& upper = upperTable();
    std::uint64_t h = kHashStart;
    for (const char c : s) {
        h = hashStep(h, upper[static_cast<unsigned char>(c)]);
    }
    return hashFinish(h);
}

/// Position of the first occurrence counting from 1, 0 when absent; an empty needle is never found.
std::size_t posOf(std::string_view needle, std::string_view haystack);
bool contains(std::string_view haystack, std::string_view needle);

std::size_t posOfIgnoringCase(std::string_view needle, std::string_view haystack);
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace text
