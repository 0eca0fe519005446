#include "tools/wordlist/shuffle.h"

namespace wordlist {

std::uint32_t uniformIndex(std::mt19937& engine, std::uint32_t bound) {
    if (bound == 0xFFFFFFFFu) {
        return static_cast<std::uint32_t>(engine());
    }
    const std::uint32_t range = bound + 1;
    // The largest multiple of range that fits in 2^32; draws at or above it would favour
    // the low indexes.
    const std::uint32_t limit =
        static_cast<std::uint32_t>((std::uint64_t{1} << 32) / range * range);
    for (;;) {
        const auto draw = static_cast<std::uint32_t>(engine());
        if (limit == 0 || draw < limit) {
            return draw % range;
        }
    }
}

}  // namespace wordlist
