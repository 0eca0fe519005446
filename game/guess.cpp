/*
 * Decides whether a guess can be built from a word's letters, and scores an accepted guess, using
 * a 32-bit power that saturates instead of overflowing.
 */
#include "game/guess.h"

#include <array>
#include <limits>

// Bytes are counted as a multiset. For the word "letter", "tete" fits but "tell" needs a second l
// and fails; the word itself never fits.
bool FitsLetters(std::string_view word, std::string_view guess) {
    if (guess == word) {
        return false;
    }
    std::array<std::size_t, 256> available{};
    for (const char c : word) {
        ++available[static_cast<unsigned char>(c)];
    }
    for (const char c : guess) {
        std::size_t& left = available[static_cast<unsigned char>(c)];
        if (left == 0) {
            return false;
        }
        --left;
    }
    return true;
}

std::int32_t Power(std::int32_t a, std::int64_t n) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    // A zero or negative exponent gives 1, even for base 0.
    if (n <= 0) {
        return 1;
    }
    if (a == 0 || a == 1) {
        return a;
    }
    if (a == -1) {
        return n % 2 == 0 ? 1 : -1;
    }
    // |a| >= 2, so the loop leaves the 32-bit range within 32 rounds.
    std::int64_t result = 1;
    for (std::int64_t i = 0; i < n; ++i) {
        result *= a;
        if (result > kMax) {
            return static_cast<std::int32_t>(kMax);
        }
        if (result < kMin) {
            return static_cast<std::int32_t>(kMin);
        }
    }
    return static_cast<std::int32_t>(result);
}

std::int32_t pointsFor(std::size_t length, bool powerRule) {
    // Points are 2 to the power of the length minus 3: 3 bytes give 1, 5 give 4, and 34 or more
    // saturate at the int32 maximum.
    if (powerRule) {
        return Power(2, static_cast<std::int64_t>(length) - 3);
    }
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(length < kMax ? length : kMax);
}
