/*
 * Carries text between IRC's UTF-8 and the bot's Windows-1251 fields and cuts UTF-8 without
 * splitting a character. It also sizes message text to the 512-byte IRC line and derives a stable
 * 10.x.y.z address for each IRC user. splitText calls takePiece repeatedly, and takePiece cuts
 * with cutUtf8 and then backs off to the last space.
 */
#include "tools/ircbridge/bridge_text.h"

#include <cstdint>

#include "data/encoding.h"

namespace bridge {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx, and a cut may not fall just before one.
bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string_view cutUtf8(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) {
        return utf8;
    }
    std::size_t end = maxBytes;
    // Steps end back over continuation bytes so the cut falls at a character's start. For "ёж" (D1
    // 91 D0 B6) with maxBytes 3, index 3 holds B6, a continuation byte, so end becomes 2 and "ё"
    // is returned.
    while (end > 0 && continuation(utf8[end])) {
        --end;
    }
    return utf8.substr(0, end);
}

std::string toBot(std::string_view utf8, std::size_t maxBytes) {
    // Converts before cutting, so the limit counts Windows-1251 bytes. A Cyrillic letter takes two
    // UTF-8 bytes but one byte here, and single-byte output can be cut at any byte.
    std::string out = encoding::fromUtf8Lossy(utf8);
    for (char& c : out) {
        if (c == '\0') {
            c = '?';
        }
    }
    if (out.size() > maxBytes) {
        out.resize(maxBytes);
    }
    return out;
}

std::string fromBot(std::string_view cp1251) {
    std::string clean(cp1251);
    for (char& c : clean) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = ' ';
        }
    }
    return encoding::toUtf8(clean);
}

std::string takePiece(std::string_view& rest, std::size_t budget) {
    std::string_view piece = cutUtf8(rest, budget);
    std::size_t skip = 0;
    if (piece.size() < rest.size()) {
        const auto space = piece.rfind(' ');
        // space > 0 keeps a leading space from leaving an empty piece. For "aa bb cc" with budget
        // 5, the result is "aa", the space is dropped, and "bb cc" remains.
        if (space != std::string_view::npos && space > 0) {
            piece = piece.substr(0, space);
            skip = 1;
        }
    }
    if (piece.empty()) {
        rest = {};  // a budget smaller than one character: nothing sensible fits
        return {};
    }
    std::string out(piece);
    rest.remove_prefix(piece.size() + skip);
    return out;
}

std::vector<std::string> splitText(std::string_view utf8, std::size_t budget) {
    std::vector<std::string> pieces;
    while (!utf8.empty()) {
        std::string piece = takePiece(utf8, budget);
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

std::size_t textBudget(std::string_view prefix, std::string_view command, std::string_view target) {
    // ":" prefix " " command " " target " :" text CR LF
    const std::size_t used = 1 + prefix.size() + 1 + command.size() + 1 + target.size() + 2 + 2;
    // For example, prefix "nick!user@host", command PRIVMSG and target "#words" use 34 bytes,
    // which leaves 478. A line with no room left gives 0.
    return used < 512 ? 512 - used : 0;
}

std::string userAddress(std::string_view user, std::string_view host, std::string_view botAddress) {
    // FNV-1a over the lower-cased user@host: the same person keeps the same address over
    // nick changes and reconnections.
    std::uint32_t h = 2166136261u;
    auto mix = [&h](char c) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    };
    for (const char c : user) {
        mix(c);
    }
    mix('@');
    for (const char c : host) {
        mix(c);
    }
    // The low 24 bits of the hash become x.y.z. If that address equals botAddress, the hash is
    // bumped by one; consecutive values differ, so at most two tries are made.
    for (std::uint32_t bump = 0;; ++bump) {
        const std::uint32_t v = (h + bump) & 0xFFFFFF;
        std::string address = "10." + std::to_string(v >> 16) + "." +
                              std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
        if (address != botAddress) {
            return address;
        }
    }
}

}  // namespace bridge
