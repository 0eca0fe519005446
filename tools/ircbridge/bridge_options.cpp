/*
 * Turns the bridge's command line into Options. A CLI11 app takes the --tls flag, and the shared
 * host reader gets the list of option names together with a callback into readOwnOption for this
 * bridge's own values. parseOptions then checks how the options fit together. Any problem ends
 * parsing with a message in ParsedOptions::error, and the options keep whatever had been filled in
 * by then. When --bot-channel is absent, the bot's channel is derived from the IRC channel.
 * Passwords are accepted only with TLS or for a loopback server.
 */
#include "tools/ircbridge/bridge_options.h"

#include <arpa/inet.h>

#include <CLI/CLI.hpp>

#include <cstring>
#include <optional>
#include <utility>

#include "data/encoding.h"
#include "tools/cli/values.h"

namespace bridge {

using cli::parseNumber;
using cli::splitHostPort;

// The text printed for --help. The defaults it names for nick, user, flood burst and local port
// are the ones set in Options.
const char* const kUsage =
    "Usage: ircbridge --server HOST:PORT --channel '#слова' [options]\n"
    "Puts the Bukvomes bot into an IRC channel: a chat host of its UDP bot interface on one\n"
    "side, an IRC client on the other.\n"
    "\n"
    "  --server HOST:PORT          the IRC server (required)\n"
    "  --channel '#NAME'           the IRC channel (required)\n"
    "  --nick NICK                 the bot's nick on IRC (Bukvomes)\n"
    "  --user NAME                 the user name sent at registration (bukvomes)\n"
    "  --realname TEXT             the real name sent at registration\n"
    "  --bot HOST:PORT             the bot's UDP port: a host name or IPv4 address and a\n"
    "                              port (127.0.0.1:1000)\n"
    "  --bot-channel NAME          the bot's Kanal setting (the IRC channel without its '#')\n"
    "  --bot-address TEXT          the address the bot's own lines carry (10.0.0.1)\n"
    "  --local-port N              the UDP port the bridge sends from (17002); the bot answers\n"
    "                              only the address and port it heard first, so keep it fixed\n"
    "  --tls                       connect with TLS, checking the server's certificate\n"
    "  --tls-ca FILE               also trust the CA certificates in FILE (PEM)\n"
    "  --account NAME              log in to the network's services with SASL PLAIN\n"
    "  --password-file FILE        the account's password, the file's first line\n"
    "                              (sent only over TLS or to a loopback server)\n"
    "  --server-password-file FILE the server password (PASS), the file's first line\n"
    "                              (sent only over TLS or to a loopback server)\n"
    "  --channel-key KEY           the channel's key, for a channel that needs one\n"
    "  --flood-burst N             lines that may go out at once (4)\n"
    "  --flood-interval SECONDS    then one line every SECONDS (1)\n"
    "  --queue N                   the bot's lines held while IRC is away (50)\n"
    "  --exact-text                pass the players' letters to the bot as typed; without it\n"
    "                              they are folded to lower case with ё as е, as the\n"
    "                              dictionary holds its words\n"
    "  --reconnect-delay SECONDS   the first wait before reconnecting, doubled each time (1)\n"
    "  --reconnect-max SECONDS     the longest wait before reconnecting (60)\n"
    "  --ping-after SECONDS        silence from the server before asking it (90)\n"
    "  --ping-timeout SECONDS      how long it may take to answer before we reconnect (60)\n"
    "  --rejoin-delay SECONDS      the wait before joining again after a kick (5)\n"
    "  --verbose                   also log every IRC line (passwords masked)\n"
    "  --help                      show this and exit\n";

namespace {

// Upper limit in bytes on an option's text. It is checked for every option that readOwnOption
// handles except --server and --flood-burst, which are parsed before the length test.
constexpr std::size_t kLongestName = 200;

// A name must be non-empty and free of space, comma, BEL, CR, LF and NUL, any of which would split
// or end an IRC parameter or line. For example, "#a,#b" is refused because JOIN would read it as
// two channels.
bool validName(const std::string& v) {
    return !v.empty() && v.find_first_of(" ,\x07\r\n") == std::string::npos &&
           v.find('\0') == std::string::npos;
}

// One of the options only the IRC bridge takes; why its text cannot be used, or empty.
std::string readOwnOption(Options& o, const std::string& a, const std::string& v) {
    // n holds the parsed number for --flood-burst only.
    unsigned long long n = 0;
    // Returns empty when the value was taken. The order of the branches matters: only --server and
    // --flood-burst come before the length check, so every other option falls under it.
    if (a == "--server") {
        if (!splitHostPort(v, o.serverHost, o.serverPort)) {
            return "--server: '" + v + "' is not HOST:PORT";
        }
    } else if (a == "--flood-burst") {
        // parseNumber is given 10000 as its upper bound, and zero is refused separately, so the
        // accepted range is 1 to 10000, as the message says.
        if (!parseNumber(v, 10000, n) || n == 0) {
            return "--flood-burst: '" + v + "' is not a whole number from 1 to 10000";
        }
        // n is at most 10000 here, so it fits an int.
        o.floodBurst = static_cast<int>(n);
    } else if (v.size() > kLongestName) {
        // Every line the bridge sends must fit the 512 bytes of IRC.
        return a + ": '" + v.substr(0, 40) + "...' is longer than " + std::to_string(kLongestName) +
               " bytes";
    } else if (a == "--channel" || a == "--nick" || a == "--user" || a == "--channel-key") {
        // One check serves all four names. The conditional expression below then picks the field,
        // with --channel-key as the remaining case.
        if (!validName(v)) {
            return a + ": '" + v + "' must be non-empty, without spaces or commas";
        }
        (a == "--channel" ? o.channel
         : a == "--nick"  ? o.nick
         : a == "--user"  ? o.user
                          : o.channelKey) = v;
    } else {
        // Free text may hold spaces but must not be empty. The last arm of the selection below
        // takes --server-password-file.
        if (v.empty()) {
            return a + " needs a value";
        }
        (a == "--realname"        ? o.realname
         : a == "--tls-ca"        ? o.tlsCa
         : a == "--account"       ? o.account
         : a == "--password-file" ? o.passwordFile
                                  : o.serverPasswordFile) = v;
    }
    return {};
}

}  // namespace

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost") {
        return true;
    }
    in_addr a4{};
    if (inet_pton(AF_INET, host.c_str(), &a4) == 1) {
        return (ntohl(a4.s_addr) >> 24) == 127;
    }
    in6_addr a6{};
    // For IPv6 only ::1 counts, which is what IN6_IS_ADDR_LOOPBACK tests.
    return inet_pton(AF_INET6, host.c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6);
}

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    // fail returns a copy of parsed with the error set, so each early return keeps the options
    // read so far.
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    CLI::App app;
    app.add_flag("--tls", o.tls);
    const auto read = hostcore::readBridgeCommandLine(
        app, args,
        {"--server",
         "--channel",
         "--nick",
         "--user",
         "--realname",
         "--bot",
         "--bot-channel",
         "--bot-address",
         "--local-port",
         "--tls-ca",
         "--account",
         "--password-file",
         "--server-password-file",
         "--channel-key",
         "--flood-burst",
         "--flood-interval",
         "--queue",
         "--reconnect-delay",
         "--reconnect-max",
         "--ping-after",
         "--ping-timeout",
         "--rejoin-delay",
         "--password"},
        o.common,
        [&o](const std::string& a, const std::string& v) { return readOwnOption(o, a, v); });
    if (!read.error.empty()) {
        return fail(read.error);
    }
    // With --help nothing else is required, so every check below is skipped.
    if (o.common.help) {
        return parsed;
    }
    if (o.serverHost.empty()) {
        return fail("--server HOST:PORT is required");
    }
    if (o.channel.empty()) {
        return fail("--channel is required");
    }
    // channel is non-empty here and validName refused NUL, so strchr cannot match the string's
    // terminator. Only a first character among #, &, + and ! passes.
    if (std::strchr("#&+!", o.channel.front()) == nullptr) {
        return fail("--channel: '" + o.channel + "' is no channel name (it starts with '#')");
    }
    // Without --bot-channel, the bot's channel is the IRC channel minus its first character, in
    // Windows-1251. For example, "#слова" gives the five one-byte letters of "слова".
    if (!read.botChannelGiven) {
        const auto bytes = encoding::fromUtf8(o.channel.substr(1));
        if (!bytes) {
            return fail("--channel: '" + o.channel +
                        "' holds a character that Windows-1251 lacks; give --bot-channel");
        }
        o.common.botChannel = *bytes;
    }
    if (auto problem = hostcore::finishBridgeOptions(o.common); !problem.empty()) {
        return fail(std::move(problem));
    }
    // Account and password file are only used together, so either one given alone is refused.
    if (!o.account.empty() && o.passwordFile.empty()) {
        return fail("--account needs --password-file");
    }
    if (o.account.empty() && !o.passwordFile.empty()) {
        return fail("--password-file needs --account");
    }
    // A password goes out only under TLS or to a host that isLoopbackHost accepts. The server
    // password gets the same rule next.
    if (!o.account.empty() && !o.tls && !isLoopbackHost(o.serverHost)) {
        return fail("refusing to send the account password unencrypted to " + o.serverHost +
                    ": add --tls");
    }
    if (!o.serverPasswordFile.empty() && !o.tls && !isLoopbackHost(o.serverHost)) {
        return fail("refusing to send the server password unencrypted to " + o.serverHost +
                    ": add --tls");
    }
    // A CA file only matters to a TLS connection.
    if (!o.tlsCa.empty() && !o.tls) {
        return fail("--tls-ca needs --tls");
    }
    return parsed;
}

}  // namespace bridge
