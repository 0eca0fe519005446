#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text crossing between IRC (UTF-8) and the bot (Windows-1251 in fields of fixed limits).
namespace bridge {

// The field sizes every reading of a type-5 packet gets right.
inline constexpr std::size_t kMaxNick = 28;
inline constexpr std::size_t kMaxAddress = 16;
inline constexpr std::size_t kMaxChannel = 29;
inline constexpr std::size_t kMaxText = 255;

/// The longest start of a UTF-8 text that fits in maxBytes and ends between characters.
std::string_view cutUtf8(std::string_view utf8, std::size_t maxBytes);

/// IRC text for the bot: Windows-1251, a character the code page lacks (or a broken UTF-8
/// byte) as "?", no zero byte, cut to maxBytes.
std::string toBot(std::string_view utf8, std::size_t maxBytes);

/// Bot text for IRC: UTF-8, with CR, LF and NUL (which would end or freeze an IRC line)
/// turned into spaces.
std::string fromBot(std::string_view cp1251);

/// Takes the next piece of at most budget bytes off the front of rest (see splitText).
std::string takePiece(std::string_view& rest, std::size_t budget);

/// Pieces of at most budget bytes each, cut between characters, at the last space of a
/// piece when it has one (that space is dropped). budget must hold the longest character.
std::vector<std::string> splitText(std::string_view utf8, std::size_t budget);

/// The bytes left for the text of "COMMAND target :text" once the server has put
/// ":prefix " in front and CR LF after it, within the 512 bytes of an IRC line.
std::size_t textBudget(std::string_view prefix, std::string_view command, std::string_view target);

/// A stable address for an IRC user, from the user and host of their mask: a dotted
/// 10.x.y.z that is never botAddress.
std::string userAddress(std::string_view user, std::string_view host, std::string_view botAddress);

}  // namespace bridge
