/*
 * Sizes post text to fit one IRC line and rewrites the post's [url] markup and 0x01 bytes for
 * display on IRC.
 */
#include "tools/ircbridge/irc_text.h"

namespace bridge {

std::size_t textBudget(std::string_view prefix, std::string_view command, std::string_view target) {
    // ":" prefix " " command " " target " :" text CR LF
    const std::size_t used = 1 + prefix.size() + 1 + command.size() + 1 + target.size() + 2 + 2;
    // Returns 0 rather than wrapping around when the overhead alone exceeds 512.
    return used < 512 ? 512 - used : 0;
}

std::string ircShow(std::string_view utf8) {
    constexpr std::string_view kOpen = "[url]";
    constexpr std::string_view kClose = "[/url]";
    constexpr char kBold = 0x02;
    std::string out;
    out.reserve(utf8.size());
    for (;;) {
        const auto open = utf8.find(kOpen);
        const auto close =
            open == std::string_view::npos ? open : utf8.find(kClose, open + kOpen.size());
        // An [url] with no later [/url] is copied as it stands, along with everything after it.
        if (close == std::string_view::npos) {
            out += utf8;
            break;
        }
        // "see [url]cat[/url]!" becomes "see \x02cat\x02!".
        out += utf8.substr(0, open);
        out += kBold;
        out += utf8.substr(open + kOpen.size(), close - open - kOpen.size());
        out += kBold;
        utf8.remove_prefix(close + kClose.size());
    }
    // Done after the markup pass, so 0x01 inside bold words is replaced too. The byte 0x01 never
    // occurs inside a multibyte UTF-8 sequence, so this cannot split a character.
    for (char& c : out) {
        if (c == '\x01') {
            c = '?';
        }
    }
    return out;
}

}  // namespace bridge
