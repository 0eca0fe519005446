/*
 * Turns a Windows-1251 line into the text the bot judges. IRC formatting codes are skipped, a
 * colour code together with its digits. Every other control byte becomes a space. Under
 * Folding::Words, each byte is mapped through a lower-case table that is built once from
 * text::upperTable.
 */
#include "tools/hostcore/fold.h"

#include <array>

#include "data/text.h"

namespace hostcore {

namespace {

constexpr char kBold = 0x02;
constexpr char kColour = 0x03;
constexpr char kReset = 0x0F;
constexpr char kReverse = 0x16;
constexpr unsigned char kIo = 0xB8;    // ё
constexpr unsigned char kIe = 0xE5;    // е
constexpr unsigned char kUpIo = 0xA8;  // Ё

// The inverse of the code page's upper-case mapping, with ё folded into е.
const std::array<char, 256>& lowerTable() {
    // Built on the first call. It starts as identity, and then each byte that upperTable changes
    // is mapped back from its upper-case form to the byte it came from.
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            t[b] = static_cast<char>(b);
        }
        const auto& upper = text::upperTable();
        for (int b = 0; b < 256; ++b) {
            const auto u = static_cast<unsigned char>(upper[b]);
            if (u != b) {
                t[u] = static_cast<char>(b);
            }
        }
        t[kIo] = static_cast<char>(kIe);
        t[kUpIo] = static_cast<char>(kIe);
        return t;
    }();
    return table;
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of a colour code's digits after 0x03: "5", "12", "4,2", "04,12".
std::size_t colourDigits(std::string_view rest) {
    // Takes at most two digits, then a comma and at most two more only if a digit follows the
    // comma. "12,5x" gives 4; "4,x" gives 1; "123" gives 2.
    std::size_t n = 0;
    while (n < 2 && n < rest.size() && digit(rest[n])) {
        ++n;
    }
    if (n > 0 && n + 1 < rest.size() && rest[n] == ',' && digit(rest[n + 1])) {
        std::size_t m = n + 1;
        while (m < n + 3 && m < rest.size() && digit(rest[m])) {
            ++m;
        }
        n = m;
    }
    return n;
}

}  // namespace

std::string foldText(std::string_view cp1251, Folding folding) {
    const auto& lower = lowerTable();
    std::string out;
    out.reserve(cp1251.size());
    for (std::size_t i = 0; i < cp1251.size(); ++i) {
        const char c = cp1251[i];
        const auto b = static_cast<unsigned char>(c);
        // The bytes 0x1D to 0x1F are dropped along with bold, reset and reverse.
        if (c == kBold || c == kReset || c == kReverse || (b >= 0x1D && b <= 0x1F)) {
            continue;
        }
        if (c == kColour) {
            // This skips the digits; the loop's ++i then steps past the last of them.
            i += colourDigits(cp1251.substr(i + 1));
            continue;
        }
        if (b < 0x20 || b == 0x7F) {
            out += ' ';
        } else {
            out += folding == Folding::Words ? lower[b] : c;
        }
    }
    return out;
}

}  // namespace hostcore
