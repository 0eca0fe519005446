#include "tools/hostcore/user_address.h"

#include <cstdint>

namespace hostcore {

std::string userAddress(std::string_view identity, std::string_view botAddress) {
    // FNV-1a over the identity with ASCII letters lower-cased: the same person keeps the same
    // address over nick changes and reconnections.
    std::uint32_t h = 2166136261u;
    for (char c : identity) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    for (std::uint32_t bump = 0;; ++bump) {
        const std::uint32_t v = (h + bump) & 0xFFFFFF;
        std::string address = "10." + std::to_string(v >> 16) + "." +
                              std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
        if (address != botAddress) {
            return address;
        }
    }
}

}  // namespace hostcore
