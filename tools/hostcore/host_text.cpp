/*
 * Converts text between UTF-8 networks and the Windows-1251 bot, and cuts text into pieces that
 * end between UTF-8 characters.
 */
#include "tools/hostcore/host_text.h"

#include "data/encoding.h"

namespace hostcore {

namespace {

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool control(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

}  // namespace

std::string_view cutUtf8(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) {
        return utf8;
    }
    std::size_t end = maxBytes;
    // utf8[end] is the first byte left out. If it is a continuation byte, the cut would split a
    // character. Example: "aж" is 3 bytes; with maxBytes 2, byte 2 continues "ж", so end drops to
    // 1 and the result is "a".
    while (end > 0 && continuation(utf8[end])) {
        --end;
    }
    return utf8.substr(0, end);
}

std::string toBot(std::string_view utf8, std::size_t maxBytes) {
    std::string out = encoding::fromUtf8Lossy(utf8);
    for (char& c : out) {
        if (c == '\0') {
            c = '?';
        }
    }
    if (out.size() > maxBytes) {
        // Windows-1251 uses one byte per character, so this cut never splits a character.
        out.resize(maxBytes);
    }
    return out;
}

std::string cleanNick(std::string_view cp1251) {
    std::string out(cp1251);
    for (char& c : out) {
        if (control(c)) {
            c = '?';
        }
    }
    return out;
}

std::string fromBot(std::string_view cp1251) {
    std::string clean(cp1251);
    for (char& c : clean) {
        // The bytes are replaced before conversion, while every character is still a single byte.
        if (c == '\r' || c == '\n' || c == '\0') {
            c = ' ';
        }
    }
    return encoding::toUtf8(clean);
}

std::string takePiece(std::string_view& rest, std::size_t budget) {
    std::string_view piece = cutUtf8(rest, budget);
    std::size_t skip = 0;
    // The piece is moved back to a space only when text would be left out. A space at position 0
    // is ignored so the piece is never emptied that way. Example: "ab cd" with budget 4 is cut to
    // "ab c", which gives "ab", and rest becomes "cd".
    if (piece.size() < rest.size()) {
        const auto space = piece.rfind(' ');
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
        // takePiece empties rest when nothing fits, so the loop always ends.
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

}  // namespace hostcore
