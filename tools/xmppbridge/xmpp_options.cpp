/*
 * Turns the command line into Options or an error text. The shared hostcore reader gets the option
 * names, the common options and readOwnOption as a callback; readOwnOption checks and stores the
 * XMPP values and returns an error or empty. parseOptions then requires --jid, --password-file and
 * --room. Without --bot-channel it derives the channel from the room. finishBridgeOptions checks
 * the shared values last.
 */
#include "tools/xmppbridge/xmpp_options.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <utility>

#include "data/encoding.h"
#include "tools/cli/values.h"
#include "tools/xmppbridge/jid.h"

namespace xmpp {

const char* const kUsage =
    "Usage: xmppbridge --jid bot@example.org --password-file FILE\n"
    "                  --room слова@conference.example.org [options]\n"
    "Puts the Bukvomes bot into a multi-user chat room: a chat host of its UDP bot interface\n"
    "on one side, an XMPP client on the other.\n"
    "\n"
    "  --jid JID                   the bot's XMPP account (required)\n"
    "  --password-file FILE        the account's password, the file's first line (required)\n"
    "  --room ROOM@SERVICE         the multi-user chat room (required)\n"
    "  --nick NICK                 the bot's nick in the room (Bukvomes)\n"
    "  --bot HOST:PORT             the bot's UDP port: a host name or IPv4 address and a\n"
    "                              port (127.0.0.1:1000)\n"
    "  --bot-channel NAME          the bot's Kanal setting (the room's name before the '@')\n"
    "  --bot-address TEXT          the address the bot's own lines carry (10.0.0.1)\n"
    "  --local-port N              the UDP port the bridge sends from (17003); the bot answers\n"
    "                              only the address and port it heard first, so keep it fixed\n"
    "  --server HOST:PORT          the server to connect to; without it, the one the JID's\n"
    "                              domain names in DNS (SRV), or the domain on port 5222\n"
    "  --direct-tls                TLS from the first byte (a port such as 5223) instead of\n"
    "                              STARTTLS; TLS is required either way\n"
    "  --tls-ca FILE               also trust the CA certificates in FILE (PEM)\n"
    "  --flood-interval SECONDS    at most one message every SECONDS (1); waiting lines of the\n"
    "                              bot go together, up to 10 lines in one message\n"
    "  --queue N                   the bot's lines held while out of the room (50)\n"
    "  --exact-text                pass the players' letters to the bot as typed; without it\n"
    "                              they are folded to lower case with ё as е, as the\n"
    "                              dictionary holds its words\n"
    "  --reconnect-delay SECONDS   the first wait before reconnecting, doubled each time (1)\n"
    "  --reconnect-max SECONDS     the longest wait before reconnecting (60)\n"
    "  --ping-after SECONDS        silence from the server before asking it (90)\n"
    "  --ping-timeout SECONDS      how long it may take to answer, or to let us in, before we\n"
    "                              reconnect (60)\n"
    "  --rejoin-delay SECONDS      the wait before joining again after a kick (5)\n"
    "  --verbose                   also log every stanza (never the login's secrets)\n"
    "  --help                      show this and exit\n";

namespace {

constexpr std::size_t kLongestName = 1023;  // a JID part's limit

// True only for a non-empty value with no byte below 0x20 and no DEL. Bytes of 0x80 and above, as
// in UTF-8 letters, pass.
bool plainText(const std::string& v) {
    for (const char c : v) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return !v.empty();
}

// local@domain with no space, and a resource only where one is allowed.
bool validJid(const std::string& v, bool resource) {
    // Spaces are tested here because plainText lets them through.
    if (!plainText(v) || v.find(' ') != std::string::npos) {
        return false;
    }
    const std::string_view bare = bareOf(v);
    const auto at = bare.find('@');
    // Exactly one '@', with at least one byte on each side: a@b passes, while @b, a@ and a@b@c
    // fail. When no resource is allowed, the bare part must be as long as the whole value, so
    // nothing may follow it.
    return at != std::string_view::npos && at > 0 && at + 1 < bare.size() &&
           bare.find('@', at + 1) == std::string_view::npos &&
           (resource || bare.size() == v.size());
}

// One of the options only the XMPP bridge takes; why its text cannot be used, or empty.
std::string readOwnOption(Options& o, const std::string& a, const std::string& v) {
    // --server is tested before the length limit, so only splitHostPort judges it.
    if (a == "--server") {
        if (!cli::splitHostPort(v, o.serverHost, o.serverPort)) {
            return "--server: '" + v + "' is not HOST:PORT";
        }
    } else if (v.size() > kLongestName) {
        // Only the first 40 bytes are quoted back. A 2000-byte --room value fails here, before any
        // JID check.
        return a + ": '" + v.substr(0, 40) + "...' is longer than " + std::to_string(kLongestName) +
               " bytes";
    } else if (a == "--jid") {
        if (!validJid(v, true)) {
            return "--jid: '" + v + "' is no JID such as bot@example.org";
        }
        o.jid = v;
    } else if (a == "--room") {
        if (!validJid(v, false)) {
            return "--room: '" + v + "' is no room JID such as слова@conference.example.org";
        }
        o.room = v;
    } else if (a == "--nick") {
        if (!plainText(v)) {
            return "--nick: '" + v + "' must be non-empty, without control characters";
        }
        o.nick = v;
    } else {
        // Here go --password-file and --tls-ca. The assignment below stores into tlsCa for
        // --tls-ca and into passwordFile for any other name reaching this branch.
        if (v.empty()) {
            return a + " needs a value";
        }
        (a == "--tls-ca" ? o.tlsCa : o.passwordFile) = v;
    }
    // An empty text tells the reader that the value was accepted.
    return {};
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    // Each failure returns a copy of parsed carrying the message. Values read so far stay in it,
    // but a non-empty error says they cannot be used.
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    CLI::App app;
    // --direct-tls takes no value, so it is registered on the CLI11 app directly rather than
    // passed among the names.
    app.add_flag("--direct-tls", o.directTls);
    const auto read = hostcore::readBridgeCommandLine(
        app, args,
        {"--jid", "--password-file", "--room", "--nick", "--bot", "--bot-channel", "--bot-address",
         "--local-port", "--server", "--tls-ca", "--flood-interval", "--queue", "--reconnect-delay",
         "--reconnect-max", "--ping-after", "--ping-timeout", "--rejoin-delay", "--password"},
        o.common,
        [&o](const std::string& a, const std::string& v) { return readOwnOption(o, a, v); });
    if (!read.error.empty()) {
        return fail(read.error);
    }
    // Help ends parsing before the required options are checked, so --help alone succeeds.
    if (o.common.help) {
        return parsed;
    }
    if (o.jid.empty()) {
        return fail("--jid is required (the bot's account, such as bot@example.org)");
    }
    if (o.passwordFile.empty()) {
        return fail("--password-file is required (a file holding the account's password)");
    }
    if (o.room.empty()) {
        return fail("--room is required (such as слова@conference.example.org)");
    }
    if (!read.botChannelGiven) {
        const auto bytes = encoding::fromUtf8(localOf(o.room));
        if (!bytes) {
            return fail("--room: '" + o.room +
                        "' holds a character that Windows-1251 lacks; give --bot-channel");
        }
        o.common.botChannel = *bytes;
    }
    // The shared checks run after botChannel is final, so they also see a derived channel.
    if (auto problem = hostcore::finishBridgeOptions(o.common); !problem.empty()) {
        return fail(std::move(problem));
    }
    return parsed;
}

}  // namespace xmpp
