#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text crossing between a network (UTF-8) and the bot (Windows-1251 in fields of fixed limits).
namespace hostcore {

/// The longest start of a UTF-8 text that fits in maxBytes and ends between characters.
std::string_view cutUtf8(std::string_view utf8, std::size_t maxBytes);

/// Network text for the bot: Windows-1251, a character the code page lacks (or a broken
/// UTF-8 byte) as "?", no zero byte, cut to maxBytes.
std::string toBot(std::string_view utf8, std::size_t maxBytes);

/// A nick for the bot: every control byte (and the zero byte) as "?", since the bot starts
/// its answers with the nick.
std::string cleanNick(std::string_view cp1251);

/// Bot text for a network: UTF-8, with CR, LF and NUL (which would end or freeze a line on
/// the wire) turned into spaces.
std::string fromBot(std::string_view cp1251);

/// Takes the next piece of at most budget bytes off the front of rest (see splitText).
std::string takePiece(std::string_view& rest, std::size_t budget);

/// Pieces of at most budget bytes each, cut between characters, at the last space of a
/// piece when it has one (that space is dropped). budget must hold the longest character.
std::vector<std::string> splitText(std::string_view utf8, std::size_t budget);

}  // namespace hostcore
