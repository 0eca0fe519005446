#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bot's posts as IRC shows them.
namespace bridge {

/// Between two posts joined into one line: reads well in weechat and irssi alike.
inline constexpr std::string_view kPostSeparator = " \xE2\x80\xA2 ";  // " • "

/// The bytes left for the text of "COMMAND target :text" once the server has put
/// ":prefix " in front and CR LF after it, within the 512 bytes of an IRC line.
std::size_t textBudget(std::string_view prefix, std::string_view command, std::string_view target);

/// A post for IRC: each [url]WORD[/url] as the word in bold, and no 0x01, which would make
/// a line a CTCP request to every member.
std::string ircShow(std::string_view utf8);

}  // namespace bridge
