#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// All text is Windows-1251 bytes held in std::string; lengths are byte counts.
namespace text {

/// Upper case of one Windows-1251 byte, by the code page's own letters.
char upperChar(char c);
/// The same mapping as a table by byte value, for loops over many bytes.
const std::array<char, 256>& upperTable();
std::string upper(std::string_view s);

/// Position of the first occurrence counting from 1, 0 when absent; an empty needle is never found.
std::size_t posOf(std::string_view needle, std::string_view haystack);
bool contains(std::string_view haystack, std::string_view needle);

std::size_t posOfIgnoringCase(std::string_view needle, std::string_view haystack);
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace text
