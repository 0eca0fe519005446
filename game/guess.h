#pragma once

#include <cstdint>
#include <string_view>

/// True when every byte of guess occurs in it no more often than in word, and guess is not
/// word itself. Bytes compare exactly, so letter case matters; an empty guess fits.
bool FitsLetters(std::string_view word, std::string_view guess);

/// a multiplied n times into 1 (1 when n <= 0), held at the 32-bit limits.
std::int32_t Power(std::int32_t a, std::int64_t n);

/// Points for an accepted guess of `length` bytes: 2^(length-3) under the power rule,
/// else one per letter.
std::int32_t pointsFor(std::size_t length, bool powerRule);
