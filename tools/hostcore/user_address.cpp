#include "tools/hostcore/user_address.h"

#include <cstdint>

#include "data/text.h"

namespace hostcore {

std::string userAddress(std::string_view identity, std::string_view botAddress) {
    // Hashed without case, as the rest of the tree hashes names: the same person keeps the
    // same address over nick changes and reconnections.
    const std::uint64_t h = text::hashIgnoringCase(identity);
    for (std::uint64_t bump = 0;; ++bump) {
        const auto v = static_cast<std::uint32_t>((h + bump) & 0xFFFFFF);
        std::string address = "10." + std::to_string(v >> 16) + "." +
                              std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
        if (address != botAddress) {
            return address;
        }
    }
}

}  // namespace hostcore
