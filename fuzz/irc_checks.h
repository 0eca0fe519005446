#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/ircbridge/irc_session.h"

// What every line the IRC bridge writes must be, for the fuzz targets that drive it.

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

/// A line fits the 512 bytes of IRC with CR LF, and with the server's prefix for the bridge
/// when the server relays it; it holds no CR, LF or NUL that would end or freeze it.
inline void requireWireLine(std::string_view line, std::string_view ownPrefix) {
    require(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
    const bool relayed = line.rfind("PRIVMSG ", 0) == 0 || line.rfind("TOPIC ", 0) == 0;
    require((relayed ? 1 + ownPrefix.size() + 1 : 0) + line.size() + 2 <= 512);
    // No line the bridge sends starts a CTCP: its text never begins with 0x01.
    if (line.rfind("PRIVMSG ", 0) == 0) {
        const auto text = line.find(" :");
        require(text == std::string_view::npos || line.substr(text + 2, 1) != "\x01");
        const auto space = line.find(' ', 8);
        require(space == std::string_view::npos || line.substr(space + 1, 1) != "\x01");
    }
}

/// An AUTHENTICATE line that carries credentials rather than a step of the exchange.
inline bool carriesCredentials(std::string_view line) {
    return line.rfind("AUTHENTICATE ", 0) == 0 && line != "AUTHENTICATE PLAIN" &&
           line != "AUTHENTICATE +" && line != "AUTHENTICATE *";
}

/// The bridge's session as the programs start it, in the channel «слова».
inline bridge::SessionConfig fuzzedSession() {
    bridge::SessionConfig c;
    c.nick = "Bukvomes";
    c.user = "bukvomes";
    c.realname = "Bukvomes word game";
    c.channel = "#слова";
    return c;
}
