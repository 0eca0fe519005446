#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace wordlist {

/// A uniform index in [0, bound] from the engine's raw 32-bit output, by rejection, so the
/// sequence is the same with every standard library (unlike std::uniform_int_distribution).
std::uint32_t uniformIndex(std::mt19937& engine, std::uint32_t bound);

/// Fisher-Yates from the last element down, with std::mt19937 seeded by seed: the order
/// depends on nothing but the seed and the input.
template <typename T>
void shuffleSeeded(std::vector<T>& items, std::uint32_t seed) {
    std::mt19937 engine(seed);
    for (std::size_t i = items.size(); i > 1; --i) {
        const std::uint32_t j = uniformIndex(engine, static_cast<std::uint32_t>(i - 1));
        std::swap(items[i - 1], items[j]);
    }
}

}  // namespace wordlist
